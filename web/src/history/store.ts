// The version history of the active document as its panel shows it: the versions, the one
// previewed or compared over the editor, and the restores, which the core prepares and the
// window applies as the writer's own undoable edit. Also the history of all documents as
// the settings count and clear it.
import { effect, signal } from "@preact/signals";
import { ask } from "../components/dialog";
import { t } from "../i18n";
import { CoreError } from "../services/errors";
import type { Block, Comparison, HistoryStats, Restored, Version } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import * as tabs from "../stores/tabs";

/** A version shown over the editor: its text, or its comparison with the current text. */
export type Overlay = { kind: "preview"; version: Version; text: string } | { kind: "compare"; version: Version; comparison: Comparison; text: string };

/** The versions of the document `id`, newest first; null while they load. */
export const listed = signal<{ id: string; versions: Version[] | null } | null>(null);
export const overlay = signal<Overlay | null>(null);
/** The text key of the last refused name, shown beside the versions. */
export const nameRefusal = signal<string | null>(null);
/** The counts of all stored history, once asked. */
export const stats = signal<HistoryStats | null>(null);

// Restores asked again after the writer's typing moved the text on, before giving up.
const RESTORE_ATTEMPTS = 3;

/** Lists the versions of `doc`, once the saves before it are answered. */
export async function list(doc: docs.OpenDocument): Promise<void> {
  if (listed.value?.id !== doc.id) {
    listed.value = { id: doc.id, versions: null };
    overlay.value = null;
    nameRefusal.value = null;
  }
  const versions = await docs.after(doc, () => request("historyList", { id: doc.id }));
  if (listed.value?.id === doc.id) listed.value = { id: doc.id, versions };
}

/** Shows `version`'s text over the editor, read-only. */
export async function preview(version: Version): Promise<void> {
  const text = await request("historyText", { version: version.id });
  overlay.value = { kind: "preview", version, text };
}

/**
 * Shows `version` against the current text of `doc`, block by block, with the version's
 * text for the blocks the comparison leaves without one (the unchanged ones).
 */
export async function compare(doc: docs.OpenDocument, version: Version): Promise<void> {
  const [comparison, text] = await Promise.all([
    docs.after(doc, () => request("historyCompare", { id: doc.id, version: version.id })),
    request("historyText", { version: version.id }),
  ]);
  overlay.value = { kind: "compare", version, comparison, text };
}

export function closeOverlay(): void {
  overlay.value = null;
}

// Applies the restore `prepare` asks the core for, after the writer's edits before it. When
// the writer typed meanwhile (`Revision`), the restore is asked for again.
async function restoreWith(doc: docs.OpenDocument, prepare: () => Promise<Restored>): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const restored = await docs.after(doc, prepare);
    if (!restored.change) return;
    try {
      await docs.applyChange(doc, restored.revision, restored.change, restored.authorship);
      return;
    } catch (error) {
      if (!(error instanceof CoreError && error.code === "Revision") || attempt === RESTORE_ATTEMPTS) throw error;
    }
  }
}

/** Makes the document's text `version`'s again, as one step the writer can undo. */
export async function restore(doc: docs.OpenDocument, version: Version): Promise<void> {
  await restoreWith(doc, () => request("historyRestore", { id: doc.id, version: version.id }));
  overlay.value = null;
  await list(doc);
}

const sameBlock = (a: Block, b: Block) => a.status === b.status && a.oldRange?.[0] === b.oldRange?.[0] && a.oldRange?.[1] === b.oldRange?.[1];

/**
 * Puts one removed or changed block of `version` back in place, as one step the writer can
 * undo. Its index is found again in a fresh comparison, so an edit made meanwhile does not
 * send another block; a block no longer there is refused with `Revision`.
 */
export async function restoreBlock(doc: docs.OpenDocument, version: Version, block: Block): Promise<void> {
  await restoreWith(doc, async () => {
    const comparison = await request("historyCompare", { id: doc.id, version: version.id });
    const index = comparison.blocks.findIndex((candidate) => sameBlock(candidate, block));
    if (index < 0) throw new CoreError({ code: "Revision" });
    return request("historyRestoreBlock", { id: doc.id, version: version.id, block: index });
  });
  await compare(doc, version);
  await list(doc);
}

/** Names `version` (an empty name clears it); a name the core refuses is told, not stored. */
export async function rename(version: Version, name: string): Promise<void> {
  let named: Version;
  try {
    named = await request("historyName", { version: version.id, name });
  } catch (error) {
    if (error instanceof CoreError && error.code === "Invalid") {
      nameRefusal.value = "ui.historyNameRefused";
      return;
    }
    throw error;
  }
  nameRefusal.value = null;
  const current = listed.value;
  if (current?.versions) listed.value = { ...current, versions: current.versions.map((v) => (v.id === named.id ? named : v)) };
}

/** Forgets every version of `doc`'s file, once the writer confirms. */
export async function forget(doc: docs.OpenDocument): Promise<void> {
  const answer = await ask(t("ui.historyForgetConfirm", { name: doc.info.value.name }), [
    { id: "forget", labelKey: "ui.historyForget" },
    { id: "cancel", labelKey: "ui.cancel" },
  ]);
  if (answer !== "forget") return;
  await request("historyForget", { id: doc.id });
  overlay.value = null;
  await list(doc);
}

export async function loadStats(): Promise<void> {
  stats.value = await request("historyStats", {});
}

/** Deletes the history of every document (the settings ask the writer first). */
export async function clearAll(): Promise<void> {
  await request("historyClear", {});
  overlay.value = null;
  const shown = listed.value && docs.get(listed.value.id);
  await Promise.all([loadStats(), shown ? list(shown) : null]);
}

/**
 * From now on seals the open version of the document the writer leaves for another tab, so
 * that the next edits start a new version; after the edits before it. A document without a
 * file has no history. Answers the function that stops following.
 */
export function sealWhenLeaving(): () => void {
  let previous: string | null = null;
  return effect(() => {
    const current = tabs.activeTab()?.documentId ?? null;
    const left = previous === current ? undefined : previous && docs.get(previous);
    previous = current;
    if (left && left.info.value.path !== null) {
      void docs.after(left, () => request("historySeal", { id: left.id })).catch(() => undefined);
    }
  });
}
