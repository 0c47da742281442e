// The window's menu bar, made from the command registry and drawn by the shell: each group
// of commands (the part of the id before the dot) is a submenu, in the order of GROUPS;
// each command an item with its title and, beside it, its binding after the writer's own
// shortcuts. The shell tells the id of the chosen item on a channel and the command runs.
import { t } from "../i18n";
import { bridge } from "../services/bridge";
import { channel } from "../services/channels";
import { bindingOf, command, commands, type Command } from "./commands";

const GROUPS = [
  { group: "file", titleKey: "ui.menuFile" },
  { group: "view", titleKey: "ui.viewMode" },
  { group: "panel", titleKey: "ui.panels" },
];

export interface MenuEntry {
  kind: "Submenu" | "MenuItem";
  id?: string;
  text: string;
  accelerator?: string;
  items?: MenuEntry[];
}

/** A binding ("mod+shift+s") as the shell shows it ("CmdOrCtrl+Shift+S"); undefined for
 * none, and for keys other than one character or F1 to F12. */
export function accelerator(binding: string | null): string | undefined {
  if (!binding) return undefined;
  const parts = binding.split("+");
  const key = parts.pop() ?? "";
  const named = key.length === 1 || /^f([1-9]|1[0-2])$/.test(key) ? key.toUpperCase() : null;
  if (!named) return undefined;
  const modifiers: Record<string, string> = { mod: "CmdOrCtrl", alt: "Alt", shift: "Shift" };
  if (parts.some((part) => !(part in modifiers))) return undefined;
  return [...parts.map((part) => modifiers[part]), named].join("+");
}

/** The menu bar's submenus for `list`; a group without commands is left out. */
export function menuEntries(list: readonly Command[], shortcuts: Readonly<Record<string, string | null>>): MenuEntry[] {
  return GROUPS.flatMap(({ group, titleKey }) => {
    const items = list
      .filter((c) => c.id.startsWith(`${group}.`))
      .map((c): MenuEntry => ({ kind: "MenuItem", id: c.id, text: t(c.titleKey), accelerator: accelerator(bindingOf(c, shortcuts)) }));
    return items.length > 0 ? [{ kind: "Submenu" as const, text: t(titleKey), items }] : [];
  });
}

/** Hands the window's menu bar to the shell; a chosen item runs its command, and its
 * failure goes to `failed`. */
export async function showMenu(shortcuts: Readonly<Record<string, string | null>>, failed: (error: unknown) => void): Promise<void> {
  const chosen = channel<string>((id) => {
    const found = command(id);
    if (found) void Promise.resolve(found.run()).catch(failed);
  });
  const made = (await bridge().invoke("plugin:menu|new", {
    args: { kind: "Menu", options: { items: menuEntries(commands(), shortcuts) }, handler: chosen.arg },
  })) as [number, string];
  await bridge().invoke("plugin:menu|set_as_window_menu", { args: { rid: made[0], window: bridge().label } });
}
