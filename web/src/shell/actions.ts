// What the writer asks of the frame: new, open, save, save as, close a tab, switch the
// view, zoom, quit. Each runs through the stores and tells failures as notices.
import { ask } from "../components/dialog";
import { t } from "../i18n";
import { CoreError } from "../services/errors";
import { emit } from "../services/events";
import * as docs from "../stores/documents";
import { notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { nameOf } from "../stores/shown-tabs";
import { change, settings } from "../stores/settings";
import { moving } from "./feature";
import { chooseDocuments, chooseSavePath, saveStartsIn } from "./file-dialogs";

/** The shell asks every page to close by this event when the application quits. */
export const QUIT = "kimbet:quit";

/** A tab for an open document, or the tab that already shows it. */
export function showDocument(doc: docs.OpenDocument, fields: Partial<tabs.Tab> = {}): void {
  const known = tabs.tabs.value.find((tab) => tab.documentId === doc.id);
  if (known) return tabs.activate(known.key);
  const info = doc.info.value;
  tabs.add({
    key: tabs.newKey(),
    documentId: doc.id,
    path: info.path,
    recoveryId: null,
    name: info.name,
    mode: settings.value?.mode ?? "writing",
    location: tabs.START,
    readOnly: false,
    ...fields,
  });
}

/** A new untitled document in a tab; with `folder`, its first save starts there. */
export async function newDocument(folder?: string): Promise<void> {
  try {
    const doc = await docs.open(null);
    if (!doc) return;
    if (folder !== undefined) saveStartsIn(doc.id, folder);
    showDocument(doc);
  } catch (error) {
    notifyError(error);
  }
}

export async function openPaths(paths: readonly string[]): Promise<void> {
  for (const path of paths) {
    try {
      const doc = await docs.open(path);
      if (doc) showDocument(doc);
    } catch (error) {
      notifyError(error);
    }
  }
}

export async function openFile(): Promise<void> {
  try {
    await openPaths(await chooseDocuments());
  } catch (error) {
    notifyError(error);
  }
}

function folderOf(path: string | null): string | null {
  if (path === null) return null;
  const at = path.lastIndexOf("/");
  return at <= 0 ? "/" : path.slice(0, at);
}

/** Saves to its file, or asks where when it has none (or `as` asks). False when cancelled. */
export async function saveDocument(doc: docs.OpenDocument, as = false): Promise<boolean> {
  let path: string | null = null;
  const current = doc.info.value;
  if (as || current.path === null) {
    path = await chooseSavePath(current);
    if (path === null) return false;
    // What goes with the document to another folder (its pictures, say) goes first.
    if (folderOf(path) !== folderOf(current.path)) await moving(doc, path);
  }
  const info = await docs.save(doc, path);
  for (const tab of tabs.tabs.value) {
    if (tab.documentId === doc.id) tabs.update(tab.key, { path: info.path, name: info.name, recoveryId: null });
  }
  return true;
}

export async function saveActive(as = false): Promise<void> {
  const doc = tabs.activeDocument();
  if (!doc) return;
  try {
    await saveDocument(doc, as);
  } catch (error) {
    notifyError(error);
  }
}

/** Closes a tab; unsaved changes offer save, discard or cancel. */
export async function closeTab(key: string): Promise<void> {
  const tab = tabs.tabs.value.find((candidate) => candidate.key === key);
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  if (!tab) return;
  if (!doc) return tabs.removeTab(key);
  try {
    await docs.close(doc, false);
  } catch (error) {
    if (!(error instanceof CoreError && error.key === "backend.documentSaved")) {
      notifyError(error);
      return;
    }
    const choice = await ask(t("ui.saveChanges", { name: nameOf(doc) }), [
      { id: "save", labelKey: "ui.save" },
      { id: "discard", labelKey: "ui.discard" },
      { id: "cancel", labelKey: "ui.cancel" },
    ]);
    if (choice === "cancel") return;
    try {
      if (choice === "save" && !(await saveDocument(doc))) return;
      await docs.close(doc, choice === "discard");
    } catch (failure) {
      notifyError(failure);
      return;
    }
  }
  tabs.removeTab(key);
}

export function setMode(mode: tabs.Mode): void {
  const tab = tabs.activeTab();
  if (tab) tabs.update(tab.key, { mode });
}

/** The display zoom's limits and step, in percent. */
const ZOOM = { least: 50, most: 200, step: 10 };

/** The zoom `by` steps from `current`, within the limits; 0 steps is the actual size. */
export function zoomed(current: number, by: -1 | 0 | 1): number {
  if (by === 0) return 100;
  return Math.min(ZOOM.most, Math.max(ZOOM.least, current + by * ZOOM.step));
}

export async function zoom(by: -1 | 0 | 1): Promise<void> {
  try {
    await change({ displayZoom: zoomed(settings.value?.displayZoom ?? 100, by) });
  } catch (error) {
    notifyError(error);
  }
}

/** Whether zooming `by` would change anything now. */
export const canZoom = (by: -1 | 0 | 1) => {
  const current = settings.value?.displayZoom ?? 100;
  return zoomed(current, by) !== current;
};

/**
 * Quits every window through the quit sequence. Unsaved changes in this window are asked
 * about first: saved, or kept for the next start as every quit keeps them.
 */
export async function quit(): Promise<void> {
  const unsaved = [...docs.documents.value.values()].filter((doc) => doc.info.value.dirty);
  if (unsaved.length > 0) {
    const names = unsaved.map((doc) => `“${nameOf(doc)}”`).join(", ");
    const choice = await ask(t("ui.quitUnsaved", { names }), [
      { id: "save", labelKey: "ui.saveAndQuit" },
      { id: "quit", labelKey: "ui.quitWithoutSaving" },
      { id: "cancel", labelKey: "ui.cancel" },
    ]);
    if (choice === "cancel") return;
    try {
      for (const doc of choice === "save" ? unsaved : []) if (!(await saveDocument(doc))) return;
    } catch (error) {
      notifyError(error);
      return;
    }
  }
  await emit(QUIT, null);
}
