// The settings dialog's state: which panel is open, the refusal last shown, and the
// changes its controls make. Every change goes to the core as the whole record; when the
// core refuses one, the refusal is shown and each control shows the stored value again.
import { signal } from "@preact/signals";
import { t } from "../i18n";
import type { Settings } from "../services/requests.gen";
import { change, settings } from "../stores/settings";
import { duplicateTheme, paletteOf } from "../themes/user";
import { fieldChange, type Field, type PanelId } from "./fields";

export const openPanel = signal<PanelId | null>(null);
/** What the core last refused, until the next accepted change. */
export const refusal = signal<unknown>(null);
/** Counts refusals: the controls are drawn afresh from the record on each. */
export const redraws = signal(0);

export function openSettings(panel: PanelId = "general"): void {
  refusal.value = null;
  openPanel.value = panel;
}

export const closeSettings = () => {
  openPanel.value = null;
};

async function send(fields: Partial<Settings> | null): Promise<void> {
  if (fields === null) {
    redraws.value++;
    return;
  }
  try {
    await change(fields);
    refusal.value = null;
  } catch (error) {
    refusal.value = error;
    redraws.value++;
  }
}

/** A control's new value. */
export const setField = (field: Field, value: string | boolean) => send(fieldChange(field, value));

export type ThemeSlot = "theme" | "themeLight" | "themeDark";

export const chooseTheme = (slot: ThemeSlot, id: string) => send({ [slot]: id, themeChosen: true });

/**
 * A command's binding: a text sets it, null takes the command's shortcut away, undefined
 * gives it back its default one.
 */
export function setShortcut(command: string, binding: string | null | undefined): Promise<void> {
  const shortcuts = { ...(settings.value?.shortcuts ?? {}) };
  if (binding === undefined) delete shortcuts[command];
  else shortcuts[command] = binding;
  return send({ shortcuts });
}

/** Copies the palette on screen into a new theme named after `shownName`, and uses it. */
export async function duplicateShown(shownName: string, style: Pick<CSSStyleDeclaration, "getPropertyValue">): Promise<void> {
  try {
    const id = await duplicateTheme(t("ui.themeCopyName", { name: shownName }), paletteOf(style));
    await send({ theme: id, themeChosen: true });
  } catch (error) {
    refusal.value = error;
  }
}
