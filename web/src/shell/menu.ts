// The window's menu bar, made from the command registry and drawn by the shell: each group
// of commands (the part of the id before the dot) is a submenu, in the order of GROUPS;
// each command an item with its title and, beside it, its binding after the writer's own
// shortcuts, greyed while it does not apply. The shell tells the id of the chosen item on
// a channel and the command runs. The bar is described anew when what applies changes.
import { computed, effect } from "@preact/signals";
import { t } from "../i18n";
import { bridge } from "../services/bridge";
import { channel } from "../services/channels";
import { bindingOf, command, commands, type Command } from "./commands";

const GROUPS = [
  { group: "file", titleKey: "ui.menuFile" },
  { group: "view", titleKey: "ui.viewMode" },
  { group: "panel", titleKey: "ui.panels" },
  { group: "format", titleKey: "ui.menuFormat" },
];

export interface MenuEntry {
  kind: "Submenu" | "MenuItem";
  id?: string;
  text: string;
  accelerator?: string;
  enabled?: boolean;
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

/**
 * The menu bar's submenus for `list`; a group without commands is left out. Commands with
 * a `submenuKey` stand together in a submenu of their group's, where the first of them would.
 */
export function menuEntries(list: readonly Command[], shortcuts: Readonly<Record<string, string | null>>): MenuEntry[] {
  const item = (c: Command): MenuEntry => ({
    kind: "MenuItem",
    id: c.id,
    text: t(c.titleKey),
    accelerator: accelerator(bindingOf(c, shortcuts)),
    ...(c.enabled && !c.enabled() ? { enabled: false } : {}),
  });
  return GROUPS.flatMap(({ group, titleKey }) => {
    const items: MenuEntry[] = [];
    const submenus = new Map<string, MenuEntry[]>();
    for (const c of list.filter((c) => c.id.startsWith(`${group}.`))) {
      if (!c.submenuKey) {
        items.push(item(c));
        continue;
      }
      let inner = submenus.get(c.submenuKey);
      if (!inner) {
        submenus.set(c.submenuKey, (inner = []));
        items.push({ kind: "Submenu", text: t(c.submenuKey), items: inner });
      }
      inner.push(item(c));
    }
    return items.length > 0 ? [{ kind: "Submenu" as const, text: t(titleKey), items }] : [];
  });
}

/**
 * Hands the window's menu bar to the shell, and again each time the commands that apply
 * change; a chosen item runs its command, and its failure, or the shell's refusal of a
 * menu after the first, goes to `failed`. Settles once the first menu is shown.
 */
export function showMenu(shortcuts: Readonly<Record<string, string | null>>, failed: (error: unknown) => void): Promise<void> {
  const chosen = channel<string>((id) => {
    const found = command(id);
    if (found && (found.enabled?.() ?? true)) void Promise.resolve(found.run()).catch(failed);
  });
  const described = computed(() => JSON.stringify(menuEntries(commands(), shortcuts)));
  // One description at a time, in order: a later one must not be shown before an earlier.
  let first: Promise<void> | null = null;
  let queue: Promise<void> = Promise.resolve();
  effect(() => {
    const items = JSON.parse(described.value) as MenuEntry[];
    const show = async () => {
      const made = (await bridge().invoke("plugin:menu|new", { args: { kind: "Menu", options: { items }, handler: chosen.arg } })) as [number, string];
      await bridge().invoke("plugin:menu|set_as_window_menu", { args: { rid: made[0], window: bridge().label } });
    };
    if (first) {
      queue = queue.then(show).catch(failed);
      return;
    }
    first = show();
    queue = first.catch(() => undefined);
  });
  return first!;
}
