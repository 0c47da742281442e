// What a key press records in the shortcut editor: a command's binding ("mod+shift+s") or
// the capture shortcut ("Control+Alt+S"), each only in a form the core keeps, and the
// commands that share a binding.
import { bindingOfEvent, type Command } from "../shell/commands";

export type KeyPress = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

/** What a press records: the text, or why it cannot be a shortcut (an interface text). */
export type Recorded = { text: string } | { problem: "ui.shortcutNeedsModifier" | "ui.shortcutKeyUnusable" };

const MODIFIER_KEYS = new Set(["Control", "Alt", "AltGraph", "Shift", "Meta", "Super", "Hyper", "OS"]);

/** A press of a modifier alone: the recording waits for the key held with it. */
export const onlyModifier = (press: KeyPress) => MODIFIER_KEYS.has(press.key);

const NAMED_KEYS = new Set(["tab", "plus", "enter", "space", "escape", "arrowup", "arrowdown", "arrowleft", "arrowright"]);

/**
 * Whether the core keeps `binding` as a command's shortcut: modifiers from "mod", "ctrl",
 * "alt" and "shift", each once and not Shift alone, then one printable ASCII character
 * other than an upper-case letter, or one of the named keys.
 */
export function keptBinding(binding: string): boolean {
  const parts = binding.split("+");
  const key = parts.pop() ?? "";
  const modifiers = new Set(parts);
  const modifiersFit =
    parts.length > 0 &&
    modifiers.size === parts.length &&
    parts.every((part) => ["mod", "ctrl", "alt", "shift"].includes(part)) &&
    parts.some((part) => part !== "shift");
  const keyFits = NAMED_KEYS.has(key) || (key.length === 1 && key >= "!" && key <= "~" && !(key >= "A" && key <= "Z"));
  return modifiersFit && keyFits && binding.length <= 48;
}

/** The command binding a press records. */
export function recordBinding(press: KeyPress): Recorded {
  if (!press.ctrlKey && !press.metaKey && !press.altKey) return { problem: "ui.shortcutNeedsModifier" };
  const text = bindingOfEvent(press);
  return keptBinding(text) ? { text } : { problem: "ui.shortcutKeyUnusable" };
}

/**
 * The capture shortcut a press records, in the screenshot service's syntax: the key named
 * by its place on the keyboard (a letter, a digit or F1 to F24), whatever the layout.
 */
export function recordAccelerator(press: KeyPress): Recorded {
  if (!press.ctrlKey && !press.metaKey && !press.altKey) return { problem: "ui.shortcutNeedsModifier" };
  const key = /^Key([A-Z])$/.exec(press.code)?.[1] ?? /^Digit([0-9])$/.exec(press.code)?.[1] ?? /^F([1-9]|1[0-9]|2[0-4])$/.exec(press.code)?.[0];
  if (!key) return { problem: "ui.shortcutKeyUnusable" };
  const modifiers = [press.ctrlKey && "Control", press.altKey && "Alt", press.shiftKey && "Shift", press.metaKey && "Super"].filter(Boolean);
  return { text: [...modifiers, key].join("+") };
}

/**
 * The capture shortcut as a command binding, to compare the two ("Control+Alt+S" is
 * "mod+alt+s"); null with Super held, a key no command binding has.
 */
export function acceleratorBinding(accelerator: string): string | null {
  const names: Record<string, string> = { Control: "mod", Alt: "alt", Shift: "shift" };
  const parts = accelerator.split("+");
  if (parts.includes("Super")) return null;
  const key = (parts.pop() ?? "").toLowerCase();
  const modifiers = ["Control", "Alt", "Shift"].filter((name) => parts.includes(name)).map((name) => names[name]);
  return [...modifiers, key].join("+");
}

/**
 * The other holders of each binding: for each command id, the titles of the other commands
 * the same keys run, the capture shortcut among them under the id `captureId`. Commands
 * whose keys are their editor's own are left out: the editor takes those keys first.
 */
export function sharers(
  commands: readonly Command[],
  bindingOf: (command: Command) => string | null,
  capture: { binding: string | null; title: string },
  titleOf: (command: Command) => string,
  captureId: string,
): Map<string, string[]> {
  const holders = new Map<string, { id: string; title: string }[]>();
  const hold = (binding: string | null, id: string, title: string) => {
    if (binding) holders.set(binding, [...(holders.get(binding) ?? []), { id, title }]);
  };
  for (const command of commands) if (!command.keyOfEditor) hold(bindingOf(command), command.id, titleOf(command));
  hold(capture.binding, captureId, capture.title);
  const shared = new Map<string, string[]>();
  for (const holding of holders.values()) {
    if (holding.length < 2) continue;
    for (const { id } of holding)
      shared.set(
        id,
        holding.filter((other) => other.id !== id).map((other) => other.title),
      );
  }
  return shared;
}
