// The one registry of commands: the top bar, the key bindings and later the menu and the
// palette read it. A binding is written "mod+shift+s" (modifiers first, then one key;
// "mod" is Ctrl); the writer's `shortcuts` replace it, and null takes it away.

export interface Command {
  id: string;
  titleKey: string;
  binding: string | null;
  run(): void | Promise<void>;
  /** Whether the command applies now (it may read signals); always, without one. */
  enabled?(): boolean;
  /** The submenu of its group's menu it stands in, by title. */
  submenuKey?: string;
}

const registry = new Map<string, Command>();

export function register(command: Command): void {
  registry.set(command.id, command);
}

export function command(id: string): Command | undefined {
  return registry.get(id);
}

export function commands(): Command[] {
  return [...registry.values()];
}

/** The binding of a command after the writer's own shortcuts. */
export function bindingOf(command: Command, shortcuts: Readonly<Record<string, string | null>>): string | null {
  return Object.hasOwn(shortcuts, command.id) ? (shortcuts[command.id] as string | null) : command.binding;
}

type KeyEvent = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey"> & { code?: string };

/**
 * The binding a key event makes, in the same form. A digit held with Ctrl or Alt is named
 * by its key's place, whatever the layout and Shift make of it ("mod+shift+8", not "mod+*").
 */
export function bindingOfEvent(event: KeyEvent): string {
  const parts: string[] = [];
  const mod = event.ctrlKey || event.metaKey;
  if (mod) parts.push("mod");
  if (event.altKey) parts.push("alt");
  if (event.shiftKey) parts.push("shift");
  const digit = (mod || event.altKey) && /^Digit[0-9]$/.test(event.code ?? "") ? event.code!.slice(5) : null;
  parts.push(digit ?? event.key.toLowerCase());
  return parts.join("+");
}

/** The command a key event runs, if any; a command that does not apply now runs none. */
export function commandForEvent(event: KeyEvent, shortcuts: Readonly<Record<string, string | null>>): Command | undefined {
  const pressed = bindingOfEvent(event);
  return commands().find((c) => bindingOf(c, shortcuts) === pressed && (c.enabled?.() ?? true));
}
