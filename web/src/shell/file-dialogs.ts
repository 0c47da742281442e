// The desktop's file dialogs as the writer meets them: opening documents, choosing a folder
// for the workspace or for files the window writes, and the place a document is saved to.
// Titles and filter names are in the interface language.
import { t } from "../i18n";
import { openDialog, saveDialog, type FileFilter } from "../services/framework";
import type { DocumentInfo } from "../services/replies";
import { request } from "../services/request";
import { workspace } from "../stores/tabs";
import { untitledName } from "../stores/tab-names";

const documentFilters = (): FileFilter[] => [
  { name: t("ui.markdownFiles"), extensions: ["md", "markdown", "mkd", "mdown"] },
  { name: t("ui.textFiles"), extensions: ["txt", "text"] },
];

/** The documents the writer picked to open; none when cancelled. */
export async function chooseDocuments(): Promise<string[]> {
  const chosen = await openDialog({ title: t("ui.openFile"), multiple: true, filters: documentFilters() });
  if (chosen === null) return [];
  return Array.isArray(chosen) ? chosen : [chosen];
}

/**
 * The folder the writer picked, or null when cancelled; the dialog is titled `title` and
 * starts in `defaultPath` when given.
 */
export async function chooseFolder(title = t("ui.openWorkspace"), defaultPath?: string): Promise<string | null> {
  const chosen = await openDialog({ title, directory: true, canCreateDirectories: true, ...(defaultPath ? { defaultPath } : {}) });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

// The folders untitled documents were made for (the file tree's New document), by document id.
const madeIn = new Map<string, string>();

/** The untitled document `id` was made in `folder`: its first save starts there. */
export function saveStartsIn(id: string, folder: string): void {
  madeIn.set(id, folder);
}

/**
 * Where the document is to be saved, or null when cancelled. The dialog suggests its own
 * file; for an unsaved text recovered from an earlier session, the file it was taken from
 * (the writer then chooses to write over it); else the interface's word for untitled, as a
 * Markdown file in the folder the document was made in, else the workspace folder (the
 * desktop puts a bare name in its documents folder).
 */
export async function chooseSavePath(info: DocumentInfo): Promise<string | null> {
  const defaultPath = info.path ?? (await recoveredPath(info.id)) ?? inFolder(madeIn.get(info.id) ?? workspace.value, `${untitledName()}.md`);
  return saveDialog({ title: t("ui.saveAs"), defaultPath, filters: documentFilters(), canCreateDirectories: true });
}

// A recovered text keeps its document id as the recovery id, and its record the file. The
// suggestion is a courtesy: a failure to read the records leaves it out.
async function recoveredPath(id: string): Promise<string | null> {
  const records = await request("recoveries", {}).catch(() => []);
  return records.find((record) => record.id === id)?.path ?? null;
}

function inFolder(folder: string | null, name: string): string {
  return folder === null ? name : `${folder.replace(/\/$/, "")}/${name}`;
}
