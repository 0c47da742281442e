// The global screenshot shortcut of the settings: the core is asked to put it in force as the
// window starts and whenever the setting changes, and its answer is kept for the settings
// field, which says when the shortcut is not registered.
import { effect, signal } from "@preact/signals";
import { request } from "../services/request";
import { settings } from "../stores/settings";

/** Whether the core holds the shortcut, as it last answered; null before its first answer. */
export const shortcutRegistered = signal<boolean | null>(null);

/** Asks the core to put `accelerator` in force; a refused text counts as not registered. */
export async function registerShortcut(accelerator: string): Promise<void> {
  try {
    shortcutRegistered.value = (await request("screenshotShortcut", { accelerator })).registered;
  } catch {
    shortcutRegistered.value = false;
  }
}

/** Registers the setting's shortcut now and again on each change of it. */
export function followShortcut(): () => void {
  let last: string | null = null;
  return effect(() => {
    const accelerator = settings.value?.screenshotShortcut;
    if (accelerator === undefined || accelerator === last) return;
    last = accelerator;
    void registerShortcut(accelerator);
  });
}
