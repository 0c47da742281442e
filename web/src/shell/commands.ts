// The one registry of commands: the top bar, the key bindings, the menu bar and the
// shortcuts list read it. A binding is written "mod+shift+s" (modifiers first, then one
// key; "mod" is Ctrl); the writer's `shortcuts` replace it, and null takes it away.
import { signal } from "@preact/signals";

export interface Command {
  id: string;
  titleKey: string;
  binding: string | null;
  run(): void | Promise<void>;
  /** Whether the command applies now (it may read signals); always, without one. */
  enabled?(): boolean;
  /** The submenu of its menu it stands in, by title. */
  submenuKey?: string;
  /**
   * The binding is the focused editor's own (undo, copy): shown beside the command, but
   * the key goes to the editor, never runs the command.
   */
  keyOfEditor?: boolean;
}

const registry = signal<ReadonlyMap<string, Command>>(new Map());

/** Adds `command`, or replaces the one with its id. */
export function register(command: Command): void {
  registry.value = new Map(registry.value).set(command.id, command);
}

export function unregister(id: string): void {
  if (!registry.value.has(id)) return;
  const left = new Map(registry.value);
  left.delete(id);
  registry.value = left;
}

export function command(id: string): Command | undefined {
  return registry.peek().get(id);
}

/** The commands in the order they were first registered; reading it follows changes. */
export function commands(): Command[] {
  return [...registry.value.values()];
}

/** The binding of a command after the writer's own shortcuts. */
export function bindingOf(command: Command, shortcuts: Readonly<Record<string, string | null>>): string | null {
  return Object.hasOwn(shortcuts, command.id) ? (shortcuts[command.id] as string | null) : command.binding;
}

type KeyEvent = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey"> & { code?: string };

/**
 * The binding a key event makes, in the same form. A digit held with Ctrl or Alt is named
 * by its key's place, whatever the layout and Shift make of it ("mod+shift+8", not "mod+*");
 * the space bar and "+" are named "space" and "plus", as a binding cannot hold them.
 */
export function bindingOfEvent(event: KeyEvent): string {
  const parts: string[] = [];
  const mod = event.ctrlKey || event.metaKey;
  if (mod) parts.push("mod");
  if (event.altKey) parts.push("alt");
  if (event.shiftKey) parts.push("shift");
  const digit = (mod || event.altKey) && /^Digit[0-9]$/.test(event.code ?? "") ? event.code!.slice(5) : null;
  const named = event.key === " " ? "space" : event.key === "+" ? "plus" : event.key.toLowerCase();
  parts.push(digit ?? named);
  return parts.join("+");
}

/** The command a key event runs, if any; a command that does not apply now runs none. */
export function commandForEvent(event: KeyEvent, shortcuts: Readonly<Record<string, string | null>>): Command | undefined {
  const pressed = bindingOfEvent(event);
  return [...registry.peek().values()].find((c) => !c.keyOfEditor && bindingOf(c, shortcuts) === pressed && (c.enabled?.() ?? true));
}
