// The one registry of commands: the top bar, the key bindings and later the menu and the
// palette read it. A binding is written "mod+shift+s" (modifiers first, then one key;
// "mod" is Ctrl); the writer's `shortcuts` replace it, and null takes it away.

export interface Command {
  id: string;
  titleKey: string;
  binding: string | null;
  run(): void | Promise<void>;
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

/** The binding a key event makes, in the same form. */
export function bindingOfEvent(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">): string {
  const parts: string[] = [];
  if (event.ctrlKey || event.metaKey) parts.push("mod");
  if (event.altKey) parts.push("alt");
  if (event.shiftKey) parts.push("shift");
  parts.push(event.key.toLowerCase());
  return parts.join("+");
}

/** The command a key event runs, if any. */
export function commandForEvent(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">,
  shortcuts: Readonly<Record<string, string | null>>,
): Command | undefined {
  const pressed = bindingOfEvent(event);
  return commands().find((c) => bindingOf(c, shortcuts) === pressed);
}
