// What a tab is called. A document of no file goes by the interface's word for untitled
// (numbered from the second on), whatever name the core gives it; two files of the same
// name are told apart by as many of their last folders as it takes.
import { t } from "../i18n";

export interface Named {
  /** The file, or null for a document of none. */
  path: string | null;
  /** The name the core gives the document. */
  name: string;
}

export interface Label {
  name: string;
  /** The folders that tell it from a tab of the same name, or null when none has it. */
  folder: string | null;
}

/** The interface's name for the `index`-th document of no file (0 for the first). */
export function untitledName(index = 0): string {
  return index === 0 ? t("ui.untitled") : t("ui.untitledNumbered", { number: String(index + 1) });
}

const foldersOf = (path: string) =>
  path
    .split("/")
    .filter((part) => part !== "")
    .slice(0, -1);

/** The labels of `tabs`, in their order. */
export function labels(tabs: readonly Named[]): Label[] {
  let untitled = 0;
  const out: Label[] = tabs.map((tab) => ({ name: tab.path === null ? untitledName(untitled++) : tab.name, folder: null }));
  const byName = new Map<string, number[]>();
  tabs.forEach((tab, index) => {
    if (tab.path !== null) byName.set(tab.name, [...(byName.get(tab.name) ?? []), index]);
  });
  for (const group of byName.values()) {
    if (group.length > 1) tellApart(group, tabs, out);
  }
  return out;
}

// The fewest last folders that make each path of `group` differ (all of them at most).
function tellApart(group: readonly number[], tabs: readonly Named[], out: Label[]): void {
  const folders = group.map((index) => foldersOf(tabs[index]?.path ?? ""));
  const deepest = Math.max(...folders.map((f) => f.length));
  for (let depth = 1; depth <= deepest; depth++) {
    const shown = folders.map((f) => f.slice(-depth).join("/"));
    if (new Set(shown).size === shown.length || depth === deepest) {
      group.forEach((index, at) => ((out[index] as Label).folder = shown[at] || "/"));
      return;
    }
  }
}
