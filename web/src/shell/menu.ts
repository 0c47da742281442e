// The window's menu bar, made from the command registry and drawn by the shell, in the
// interface language and its direction. Each menu lists its places in order: sections
// apart by separators, each a run of command ids ("group.*": the group's commands not
// placed elsewhere, in the order they were registered). A command placed nowhere stands in
// a last section of the menu of its group (the part of its id before the first dot). Each
// item shows its title and, beside it, its binding after the writer's own shortcuts, and
// is greyed while it does not apply. The shell tells the id of the chosen item on a
// channel and the command runs. The bar is described anew when the registry, what applies
// or the language changes.
import { computed, effect, signal } from "@preact/signals";
import { catalogue, t } from "../i18n";
import { bridge } from "../services/bridge";
import { channel } from "../services/channels";
import { bindingOf, command, commands, type Command } from "./commands";

/**
 * A place: a command by id (drawn, if `titleKey` is given, with that title), every command of
 * a group by "group.*", or a submenu of the items a feature lists for it, greyed when empty.
 */
type Place = string | { id: string; titleKey: string } | { submenuKey: string; list: string };

interface Menu {
  titleKey: string;
  group: string;
  sections: Place[][];
}

const MENUS: Menu[] = [
  {
    titleKey: "ui.menuFile",
    group: "file",
    sections: [
      ["file.new", "file.open", { submenuKey: "ui.openRecent", list: "recent" }, "file.openFolder", "file.quickOpen"],
      ["file.save", "file.saveAs"],
      ["file.import", "file.export", "file.publish", "file.print"],
      ["file.settings"],
      ["file.close", "file.quit"],
    ],
  },
  {
    titleKey: "ui.menuEdit",
    group: "edit",
    sections: [
      ["edit.undo", "edit.redo"],
      ["edit.cut", "edit.copy", "edit.paste", "edit.selectAll"],
      ["edit.find", "edit.replace", { id: "panel.search", titleKey: "ui.findInFolder" }],
    ],
  },
  { titleKey: "ui.menuFormat", group: "format", sections: [["format.*"]] },
  {
    titleKey: "ui.viewMode",
    group: "view",
    sections: [
      ["view.writing", "view.split", "view.source"],
      ["panel.*", "view.outline"],
      ["view.zoomIn", "view.zoomOut", "view.zoomReset"],
    ],
  },
  { titleKey: "ui.menuHelp", group: "help", sections: [["help.shortcuts"], ["help.about"]] },
];

export interface MenuEntry {
  kind: "Submenu" | "MenuItem" | "Predefined";
  id?: string;
  text?: string;
  accelerator?: string;
  enabled?: boolean;
  items?: MenuEntry[];
  /** A separator's. */
  item?: "Separator";
}

/** The whole bar as the shell's "new" takes it. */
export interface MenuBar {
  items: MenuEntry[];
  direction: "ltr" | "rtl";
  /** The interface language, which the desktop's own dialogs then speak too. */
  language: string;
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

/** Items a feature lists in a submenu place of the bar, such as the recent files. */
export interface MenuItem {
  title: string;
  run(): void | Promise<void>;
}

const lists = signal<ReadonlyMap<string, () => readonly MenuItem[]>>(new Map());
/** The items of the last bar described, by their ids. */
let listed = new Map<string, MenuItem>();

/**
 * Lists in the place `list` what `items` answers, asked anew each time the bar is described;
 * answers the function that takes the list away.
 */
export function registerList(list: string, items: () => readonly MenuItem[]): () => void {
  lists.value = new Map(lists.value).set(list, items);
  return () => {
    const left = new Map(lists.value);
    left.delete(list);
    lists.value = left;
  };
}

const SEPARATOR: MenuEntry = { kind: "Predefined", item: "Separator" };

const groupOf = (id: string) => id.slice(0, id.indexOf("."));

/** The menu bar's menus for `list`; a menu without commands is left out. */
export function menuEntries(list: readonly Command[], shortcuts: Readonly<Record<string, string | null>>): MenuEntry[] {
  listed = new Map();
  const item = (c: Command, titleKey = c.titleKey): MenuEntry => ({
    kind: "MenuItem",
    id: c.id,
    text: t(titleKey),
    accelerator: accelerator(bindingOf(c, shortcuts)),
    ...(c.enabled && !c.enabled() ? { enabled: false } : {}),
  });
  // Named places first, so that "group.*" takes only what no other place names.
  const named = new Set(
    MENUS.flatMap((menu) => menu.sections.flat()).flatMap((place) => (typeof place === "string" ? [place] : "id" in place ? [place.id] : [])),
  );
  const placed = new Set<string>();
  const placeholders = new Set<MenuEntry>();
  const take = (pattern: string): Command[] => {
    const group = pattern.endsWith(".*") ? pattern.slice(0, -1) : null;
    const found = list.filter((c) => !placed.has(c.id) && (group ? c.id.startsWith(group) && !named.has(c.id) : c.id === pattern));
    for (const c of found) placed.add(c.id);
    return found;
  };
  // Commands with a `submenuKey` stand together in a submenu, where the first of them would.
  const entries = (found: readonly Command[], titleKey?: string): MenuEntry[] => {
    const out: MenuEntry[] = [];
    const submenus = new Map<string, MenuEntry[]>();
    for (const c of found) {
      if (!c.submenuKey) {
        out.push(item(c, titleKey));
        continue;
      }
      let inner = submenus.get(c.submenuKey);
      if (!inner) {
        submenus.set(c.submenuKey, (inner = []));
        out.push({ kind: "Submenu", text: t(c.submenuKey), items: inner });
      }
      inner.push(item(c));
    }
    return out;
  };
  const sectionsOf = (menu: Menu) =>
    menu.sections.map((section) =>
      section.flatMap((place): MenuEntry[] => {
        if (typeof place === "string") return entries(take(place));
        if ("id" in place) return entries(take(place.id), place.titleKey);
        const inner = (lists.value.get(place.list)?.() ?? []).map((entry, at): MenuEntry => {
          const id = `${place.list}:${at}`;
          listed.set(id, entry);
          return { kind: "MenuItem", id, text: entry.title };
        });
        // The desktop greys no submenu: an empty one stands as a greyed item.
        if (inner.length === 0) {
          const placeholder: MenuEntry = { kind: "MenuItem", id: place.list, text: t(place.submenuKey), enabled: false };
          placeholders.add(placeholder);
          return [placeholder];
        }
        return [{ kind: "Submenu", text: t(place.submenuKey), items: inner }];
      }),
    );
  const menus = MENUS.map((menu) => ({ menu, sections: sectionsOf(menu) }));
  for (const { menu, sections } of menus) sections.push(entries(list.filter((c) => !placed.has(c.id) && groupOf(c.id) === menu.group)));
  return menus.flatMap(({ menu, sections }) => {
    const shown = sections.filter((section) => section.length > 0);
    // An empty list's place alone does not make a menu worth showing.
    if (shown.every((section) => section.every((entry) => placeholders.has(entry)))) return [];
    return [{ kind: "Submenu" as const, text: t(menu.titleKey), items: shown.flatMap((section, at) => (at === 0 ? section : [SEPARATOR, ...section])) }];
  });
}

/** The bar for `list` in the interface language, mirrored in a right-to-left one; the desktop's dialogs take the language from it. */
export function menuBar(list: readonly Command[], shortcuts: Readonly<Record<string, string | null>>): MenuBar {
  const language = catalogue.value.language;
  return { items: menuEntries(list, shortcuts), direction: language === "ar" ? "rtl" : "ltr", language };
}

/**
 * Hands the window's menu bar to the shell, and again each time it changes; a chosen item
 * runs its command, and its failure, or the shell's refusal of a menu after the first,
 * goes to `failed`. Settles once the first menu is shown, with the function that stops
 * describing it.
 */
export async function showMenu(shortcuts: () => Readonly<Record<string, string | null>>, failed: (error: unknown) => void): Promise<() => void> {
  const chosen = channel<string>((id) => {
    const found = command(id);
    const run = found ? ((found.enabled?.() ?? true) ? found.run : null) : listed.get(id)?.run;
    if (run) void Promise.resolve(run()).catch(failed);
  });
  const described = computed(() => JSON.stringify(menuBar(commands(), shortcuts())));
  // One description at a time, in order: a later one must not be shown before an earlier.
  let first: Promise<void> | null = null;
  let queue: Promise<void> = Promise.resolve();
  const stop = effect(() => {
    const options = JSON.parse(described.value) as MenuBar;
    const show = async () => {
      const made = (await bridge().invoke("plugin:menu|new", { args: { kind: "Menu", options, handler: chosen.arg } })) as [number, string];
      await bridge().invoke("plugin:menu|set_as_window_menu", { args: { rid: made[0], window: bridge().label } });
    };
    if (first) {
      queue = queue.then(show).catch(failed);
      return;
    }
    first = show();
    queue = first.catch(() => undefined);
  });
  await first;
  return stop;
}
