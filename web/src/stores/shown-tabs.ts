// The window's tabs as the writer sees them, and the names documents go by in the window:
// each tab's label after its document's name, path and state.
import { computed } from "@preact/signals";
import * as docs from "./documents";
import * as tabs from "./tabs";
import { labels, untitledName, type Label } from "./tab-names";

export interface Shown {
  tab: tabs.Tab;
  label: Label;
  dirty: boolean;
  state: string;
}

/** The window's tabs as the writer sees them: their names after the document's, in order. */
export const shownTabs = computed<Shown[]>(() => {
  const all = tabs.tabs.value.map((tab) => ({ tab, doc: tab.documentId ? docs.get(tab.documentId) : undefined }));
  const named = labels(all.map(({ tab, doc }) => ({ path: doc ? doc.info.value.path : tab.path, name: doc?.info.value.name ?? tab.name })));
  return all.map(({ tab, doc }, index) => ({
    tab,
    label: named[index] as Label,
    dirty: doc?.info.value.dirty ?? false,
    state: doc?.status.value?.state ?? "ready",
  }));
});

/** The active tab as shown, or null without tabs. */
export const shownActive = computed(() => shownTabs.value.find((s) => s.tab.key === tabs.active.value) ?? null);

/**
 * The name document `doc` goes by in this window: its tab's label; without a tab, the
 * core's name, or for a document of no file the interface's word for untitled.
 */
export function nameOf(doc: docs.OpenDocument): string {
  const shown = shownTabs.value.find((s) => s.tab.documentId === doc.id);
  if (shown) return shown.label.name;
  return doc.info.value.path === null ? untitledName() : doc.info.value.name;
}
