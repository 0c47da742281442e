// The document session store: per open document its info, load state, edit queue and file
// status. Every request about a document goes through here, after the document's earlier
// operations (the queue), so the core sees them one after another.
import type { ChangeSet } from "@codemirror/state";
import { computed, type ReadonlySignal, signal, type Signal } from "@preact/signals";
import { Authorship } from "../authorship/track";
import { EditQueue } from "../editor/queue";
import type { Made, UndoHistory } from "../editor/undo";
import { CHUNK_UNITS, loadText, type Loaded } from "../editor/load";
import { CoreError } from "../services/errors";
import type { Chunk, DocumentInfo, FileStatus, Outline } from "../services/replies";
import { request } from "../services/request";
import type { Change, Span } from "../services/requests.gen";
import { forgetDocument } from "./images";
import { settings } from "./settings";
import { notify, notifyError } from "./notices";

export type LoadState = "loading" | "ready" | "failed";

/** A view showing a document's text, told when the text changes under it. */
export interface DocumentView {
  /**
   * The text changed outside this view (a reload, another view, an undo): apply it. When
   * `fromHistory` (the writer's undo or redo), the caret goes to the end of what changed, in sight.
   */
  apply(change: ChangeSet, fromHistory?: boolean): void;
}

export interface OpenDocument {
  readonly id: string;
  readonly info: Signal<DocumentInfo>;
  /**
   * Whether the document is paged: what the views hang on, apart from the rest of the info,
   * which changes with every edit.
   */
  readonly paged: ReadonlySignal<boolean>;
  readonly load: Signal<LoadState>;
  readonly status: Signal<FileStatus | null>;
  /** The first chunk, shown while the rest loads. */
  readonly preview: Signal<string>;
  /** Where the text the views show starts: 0, or a paged document's window. */
  offset: number;
  queue: EditQueue | null;
  /**
   * The one undo history of the document's views, made when the first of them is (it loads
   * with the editors' library, not with the window).
   */
  history: UndoHistory | null;
  readonly views: Set<DocumentView>;
  /** The assistant's spans of the text the views show. */
  readonly authorship: Authorship;
}

export const documents = signal<ReadonlyMap<string, OpenDocument>>(new Map());

/** Timers, behind a seam so that tests drive them. */
export interface Clock {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The system's timers. */
export const systemClock: Clock = {
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

let clock: Clock = systemClock;

export function useClock(next: Clock): void {
  clock = next;
}

const autosaves = new Map<string, unknown>();

function chunkSource(id: string) {
  return (from: number, length: number): Promise<Chunk> => request("chunk", { id, from, length });
}

function put(doc: OpenDocument): void {
  const next = new Map(documents.value);
  next.set(doc.id, doc);
  documents.value = next;
}

function remove(id: string): void {
  const next = new Map(documents.value);
  next.delete(id);
  documents.value = next;
  clock.clearTimeout(autosaves.get(id));
  autosaves.delete(id);
}

export function get(id: string): OpenDocument | undefined {
  return documents.value.get(id);
}

// The whole text, or for a paged document the one chunk-sized window at `offset`; with
// where the text loaded starts.
async function load(doc: OpenDocument, offset: number, onChunk?: (chunk: Chunk) => void): Promise<Loaded & { from: number }> {
  if (!doc.info.value.paged) return { ...(await loadText(chunkSource(doc.id), onChunk)), from: 0 };
  const chunk = await request("chunk", { id: doc.id, from: offset, length: CHUNK_UNITS });
  onChunk?.(chunk);
  return { text: chunk.text, revision: chunk.revision, from: chunk.from };
}

/**
 * Loads the text of a document the core opened, and starts its queue. A paged document
 * (over 32 MiB) is edited through a window of CHUNK_UNITS units at `offset`: the views see
 * the window, the core's offsets are shifted by where it starts.
 */
async function take(info: DocumentInfo, offset = 0): Promise<OpenDocument> {
  const known = get(info.id);
  if (known) return known;
  const current = signal(info);
  const doc: OpenDocument = {
    id: info.id,
    info: current,
    paged: computed(() => current.value.paged),
    load: signal<LoadState>("loading"),
    status: signal(null),
    preview: signal(""),
    offset,
    queue: null,
    history: null,
    views: new Set(),
    authorship: new Authorship(),
  };
  put(doc);
  let loaded: Loaded & { from: number };
  try {
    loaded = await load(doc, offset, (chunk) => {
      if (chunk.from === offset) doc.preview.value = chunk.text;
    });
  } catch (error) {
    doc.load.value = "failed";
    notifyError(error);
    return doc;
  }
  doc.offset = loaded.from;
  doc.queue = new EditQueue(loaded.text, loaded.revision, queueCore(doc, loaded.from), {
    applied: (next) => {
      doc.info.value = next;
      scheduleAutosave(doc);
    },
    remapped: (change) => {
      doc.history?.moved(change);
      doc.authorship.moved(change);
      for (const view of doc.views) view.apply(change);
    },
    failed: notifyError,
  });
  // A paged document keeps no spans: the assistant is off for it.
  if (!doc.info.value.paged) {
    const stored = await request("authorship", { id: doc.id }).catch(() => ({ cleared: false, ranges: [] }));
    doc.authorship.reset(stored.ranges);
    // The core says so once: the spans stored for the file belonged to other bytes.
    if (stored.cleared) notify("info", { kind: "text", key: "ui.aiMarksDropped", params: { name: doc.info.value.name } });
  }
  doc.load.value = "ready";
  return doc;
}

function queueCore(doc: OpenDocument, offset: number) {
  return {
    edit: (revision: number, changes: Change[], authorship?: Span[]) => {
      // Once the document has had spans, every edit carries them.
      const spans = authorship ?? doc.authorship.sent;
      return request("edit", {
        id: doc.id,
        revision,
        changes: changes.map((c) => ({ from: c.from + offset, to: c.to + offset, insert: c.insert })),
        ...(spans ? { authorship: spans } : {}),
      });
    },
    load: () => load(doc, offset),
  };
}

/**
 * Opens a file (null: a new untitled document). Null when another window holds it: the
 * core has brought that window forward, and there is nothing to tell.
 */
export async function open(path: string | null, offset = 0): Promise<OpenDocument | null> {
  try {
    return await take(await request("open", { path }), offset);
  } catch (error) {
    if (error instanceof CoreError && error.code === "OtherWindow") return null;
    throw error;
  }
}

export async function openUntitled(text: string): Promise<OpenDocument> {
  return take(await request("openUntitled", { text }));
}

/** Opens the new document a finished import job makes of `markdown`, its pictures stored beside it. */
export async function acceptImport(jobId: string, markdown: string): Promise<OpenDocument> {
  return take(await request("acceptImport", { id: jobId, markdown }));
}

/** Opens the unsaved text kept under a recovery id. */
export async function recover(recoveryId: string, offset = 0): Promise<OpenDocument> {
  return take(await request("recover", { id: recoveryId }), offset);
}

/**
 * Opens a tab's document again: from its unsaved text when it has a recovery id, else
 * (or when that text is gone) from its file. Null for nothing left to open, or a file
 * another window holds.
 */
export async function reopen(path: string | null, recoveryId: string | null, offset = 0): Promise<OpenDocument | null> {
  if (recoveryId) {
    try {
      return await recover(recoveryId, offset);
    } catch (error) {
      if (path === null) throw error;
    }
  }
  return path === null ? null : open(path, offset);
}

/**
 * The writer's change in a view, made as `made` says: a step of the undo history, an edit
 * batch, and the other views follow.
 */
export function edit(doc: OpenDocument, change: ChangeSet, from: DocumentView, made?: Made): void {
  if (!doc.queue) return;
  doc.history?.record(change, made);
  spread(doc, change, from);
}

/** Takes the document's last undo step back, in every view; false when there is none. */
export function undo(doc: OpenDocument): boolean {
  return travel(doc, doc.history?.undo() ?? null);
}

/** Makes the last step undone again, in every view; false when there is none. */
export function redo(doc: OpenDocument): boolean {
  return travel(doc, doc.history?.redo() ?? null);
}

function travel(doc: OpenDocument, change: ChangeSet | null): boolean {
  if (!change || !doc.queue) return false;
  spread(doc, change, null, true);
  return true;
}

// A change of the views' text the history holds already: the spans follow, it is sent, and
// the views other than `from` show it.
function spread(doc: OpenDocument, change: ChangeSet, from: DocumentView | null, fromHistory = false): void {
  const queue = doc.queue as EditQueue;
  doc.authorship.change(change, () => queue.text);
  queue.push(change);
  for (const view of doc.views) if (view !== from) view.apply(change, fromHistory);
}

function scheduleAutosave(doc: OpenDocument): void {
  const record = settings.value;
  clock.clearTimeout(autosaves.get(doc.id));
  autosaves.delete(doc.id);
  if (!record?.autosave || doc.info.value.path === null || !doc.info.value.dirty) return;
  autosaves.set(
    doc.id,
    clock.setTimeout(() => {
      autosaves.delete(doc.id);
      save(doc, null).catch(notifyError);
    }, record.autosaveMs),
  );
}

/**
 * Runs `operation` once the edits before it are answered, with the revision they produced:
 * the core expects a document's operations one after another.
 */
export function after<T>(doc: OpenDocument, operation: (revision: number) => Promise<T>): Promise<T> {
  return doc.queue ? doc.queue.after(operation) : operation(doc.info.value.revision);
}

/** Saves after the edits before it: to its own file (null) or to `path` (save as). */
export async function save(doc: OpenDocument, path: string | null): Promise<DocumentInfo> {
  return after(doc, async () => {
    const info = await request("save", { id: doc.id, path });
    doc.info.value = info;
    return info;
  });
}

/**
 * The core took a text the views do not show (a disk version it adopted): `take` runs after
 * the edits before it and answers the document's new info and the text the views show. The
 * views follow outside the undo history, with what the writer typed meanwhile on top.
 */
export async function replaceText(doc: OpenDocument, take: (revision: number) => Promise<{ info: DocumentInfo; text: string }>): Promise<DocumentInfo> {
  return after(doc, async (revision) => {
    const { info, text } = await take(revision);
    doc.info.value = info;
    doc.queue?.adopt({ text, revision: info.revision });
    // The core let the old text's spans go with it.
    doc.authorship.reset([]);
    return info;
  });
}

/**
 * Applies `change` (one change, or several in ascending order), which the core made against
 * the text at `revision`, as the writer's own step that undo takes back, with the authorship
 * spans the text then carries (none: the core keeps them). Rejects with `Revision` when the
 * text moved on since (the writer typed), and the document stays as it was.
 */
export async function applyChange(doc: OpenDocument, revision: number, change: Change | readonly Change[], authorship?: Span[]): Promise<void> {
  if (!doc.queue) throw new CoreError({ code: "Revision" });
  const before = doc.queue.text;
  const shown = await doc.queue.commit(revision, change, authorship);
  // Spans for the core's text are the views' too unless the writer typed meanwhile.
  if (authorship && shown.length === before.length && shown.apply(before).eq(doc.queue.text)) doc.authorship.applied(shown, before, authorship);
  else doc.authorship.moved(shown);
  doc.history?.record(shown, { alone: true });
  for (const view of doc.views) view.apply(shown);
}

/**
 * Closes after the edits before it. Without `discard`, unsaved changes refuse with
 * "backend.documentSaved", and the document stays open.
 */
export async function close(doc: OpenDocument, discard: boolean): Promise<void> {
  await after(doc, () => request("close", { id: doc.id, discard }));
  remove(doc.id);
  forgetDocument(doc.id);
}

/** The headings, asked for after the edits before it, of the revision they produced. */
export async function outline(doc: OpenDocument): Promise<Outline> {
  return after(doc, (revision) => request("outline", { id: doc.id, revision }));
}

/** Settles every queue: each document's changes are all answered, or have failed. */
export async function flushAll(): Promise<void> {
  await Promise.allSettled([...documents.value.values()].map((doc) => doc.queue?.flush()));
}
