// The settings record. A change sends the whole record with "configure", then tells the
// other windows by the event "kimbet:settings", which they take without configuring again.
import { signal } from "@preact/signals";
import { emit, listen } from "../services/events";
import { request } from "../services/request";
import type { Settings } from "../services/requests.gen";

export const SETTINGS_EVENT = "kimbet:settings";

export const settings = signal<Settings | null>(null);

/** Takes the record as read at window start. */
export function loaded(record: Settings): void {
  settings.value = record;
}

/** Changes some fields: the record shows them at once and the core stores the whole. */
export async function change(fields: Partial<Settings>): Promise<void> {
  const current = settings.value;
  if (!current) throw new Error("settings changed before they were read");
  const next = { ...current, ...fields };
  settings.value = next;
  try {
    await request("configure", { settings: next });
  } catch (error) {
    settings.value = current;
    throw error;
  }
  await emit(SETTINGS_EVENT, next);
}

/** Follows the changes other windows make. */
export function followOtherWindows(): Promise<() => Promise<void>> {
  return listen<Settings>(SETTINGS_EVENT, (record) => {
    settings.value = record;
  });
}
