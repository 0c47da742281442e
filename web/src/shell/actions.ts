// What the writer asks of the frame: new, open, save, save as, close a tab, switch the
// view. Each runs through the stores and tells failures as notices.
import { ask } from "../components/dialog";
import { t } from "../i18n";
import { carryPictures } from "../images/save";
import { CoreError } from "../services/errors";
import * as docs from "../stores/documents";
import { notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { settings } from "../stores/settings";
import { chooseDocuments, chooseSavePath } from "./file-dialogs";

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

export async function newDocument(): Promise<void> {
  try {
    const doc = await docs.open(null);
    if (doc) showDocument(doc);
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

function activeDocument(): docs.OpenDocument | undefined {
  const id = tabs.activeTab()?.documentId;
  return id ? docs.get(id) : undefined;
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
    // Pictures linked relative to the document go with it to another folder.
    if (folderOf(path) !== folderOf(current.path)) await carryPictures(doc, path);
  }
  const info = await docs.save(doc, path);
  for (const tab of tabs.tabs.value) {
    if (tab.documentId === doc.id) tabs.update(tab.key, { path: info.path, name: info.name, recoveryId: null });
  }
  return true;
}

export async function saveActive(as = false): Promise<void> {
  const doc = activeDocument();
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
    const choice = await ask(t("ui.saveChanges", { name: doc.info.value.name }), [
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
