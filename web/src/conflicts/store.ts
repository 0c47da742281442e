// Outside changes of open documents. The file-status poll asks about every loaded document
// with a file; a clean document whose file changed reloads itself, an edited one raises an
// alert offering to compare, take the disk version or keep the writer's text. Each way out
// names the file token the writer was shown, so a file that changed again is never
// overwritten unseen, and the side copy it leaves is shown.
import { signal } from "@preact/signals";
import { CHUNK_UNITS } from "../editor/load";
import { CoreError } from "../services/errors";
import type { DocumentInfo, FileStatus, GitReview, Review } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import { notify, notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { readDisk } from "./disk";

/** At most this many ids go in one "statuses" request; the core refuses more. */
const STATUS_BATCH = 1000;

/** What the window tells about a document whose file changed under the writer's edits. */
export interface Alert {
  kind: "edited" | "missing";
  /** The file token the alert was raised for. */
  token: string;
}

/** The open alerts, by document id. */
export const alerts = signal<ReadonlyMap<string, Alert>>(new Map());

/** The conflict dialog: the comparison of one document with its file, or with git's HEAD. */
export interface Comparing {
  id: string;
  view: "disk" | "git";
  review: Review | null;
  /** The comparison with git's HEAD; null while it is asked for, and when git could not make one. */
  git: GitReview | null;
  /** The text key of the last way out that was refused, shown above the new comparison. */
  refusal: string | null;
  /** A failure to show instead of a comparison. */
  error: unknown;
  busy: boolean;
}

export const comparing = signal<Comparing | null>(null);

// The token of each document's alert the writer dismissed: not raised again for it.
const dismissed = new WeakMap<docs.OpenDocument, string>();
// Reloads under way, and the token whose reload failed (tried again only for a new token).
const reloading = new WeakSet<docs.OpenDocument>();
const failedReloads = new WeakMap<docs.OpenDocument, string>();

/**
 * Asks the file status of every loaded document with a file, in calls of at most 1000 ids,
 * and settles once each changed document has been answered (reloaded or alerted).
 */
export async function pollStatuses(): Promise<void> {
  const ids = [...docs.documents.value.values()].filter((doc) => doc.load.value === "ready" && doc.info.value.path !== null).map((doc) => doc.id);
  for (let at = 0; at < ids.length; at += STATUS_BATCH) {
    const statuses = await request("statuses", { ids: ids.slice(at, at + STATUS_BATCH) });
    const answers = Object.entries(statuses).map(([id, status]) => {
      const doc = docs.get(id);
      return doc ? take(doc, status) : null;
    });
    await Promise.all(answers);
  }
}

// A document's fresh status: shown, and answered.
function take(doc: docs.OpenDocument, status: FileStatus): Promise<void> {
  doc.status.value = status;
  if (status.info) followed(doc, status.info);
  return answer(doc, status).catch((error: unknown) => void notifyError(error));
}

// The file was found under a new name: the document and its tabs take it.
function followed(doc: docs.OpenDocument, info: DocumentInfo): void {
  doc.info.value = info;
  for (const tab of tabs.tabs.value) {
    if (tab.documentId === doc.id) tabs.update(tab.key, { path: info.path, name: info.name });
  }
}

const edited = (doc: docs.OpenDocument) => doc.info.value.dirty || (doc.queue?.busy ?? false);

async function answer(doc: docs.OpenDocument, status: FileStatus): Promise<void> {
  if (!status.external) return settle(doc);
  if (status.state === "missing") return raise(doc, { kind: "missing", token: status.token });
  if (status.state !== "changed" && status.state !== "readonly") return;
  if (edited(doc)) return raise(doc, { kind: "edited", token: status.token });
  await reload(doc, status.token, doc.info.value.revision);
}

function raise(doc: docs.OpenDocument, alert: Alert): void {
  const known = alerts.value.get(doc.id);
  if (dismissed.get(doc) === alert.token || (known?.kind === alert.kind && known.token === alert.token)) return;
  alerts.value = new Map(alerts.value).set(doc.id, alert);
}

function settle(doc: docs.OpenDocument): void {
  dismissed.delete(doc);
  if (!alerts.value.has(doc.id)) return;
  const next = new Map(alerts.value);
  next.delete(doc.id);
  alerts.value = next;
}

/** The writer put the alert away: it stays away until the file changes again. */
export function dismiss(id: string): void {
  const doc = docs.get(id);
  const alert = alerts.value.get(id);
  if (!doc || !alert) return;
  settle(doc);
  dismissed.set(doc, alert.token);
}

// A clean document, at `clean` its revision then, takes the file's new text. A refusal
// because the file or the text moved on meanwhile (the writer typed before the reload's
// turn came) waits for the next poll, which finds the document edited; another failure is
// told once for this token.
async function reload(doc: docs.OpenDocument, token: string, clean: number): Promise<void> {
  if (reloading.has(doc) || failedReloads.get(doc) === token) return;
  reloading.add(doc);
  try {
    await takeDisk(doc, token, clean);
    failedReloads.delete(doc);
  } catch (error) {
    if (isMovedOn(error)) return;
    failedReloads.set(doc, token);
    notifyError(error);
  } finally {
    reloading.delete(doc);
  }
}

const isMovedOn = (error: unknown) => error instanceof CoreError && (error.code === "Conflict" || error.code === "Revision");

/**
 * Replaces the document's text with its file's, as the core reads it after the edits before
 * this: the whole text, or a paged document's window at its offset. `expected` is the file
 * token the writer was shown (`Conflict` when the file changed since). Unsaved edits are
 * kept in a side copy first, whose path is told. With `onlyAt`, the text is replaced only
 * while the document is still at that revision, else nothing is asked (`Revision`).
 */
export async function takeDisk(doc: docs.OpenDocument, expected: string, onlyAt?: number): Promise<void> {
  let backup: string | null = null;
  try {
    await docs.replaceText(doc, async (revision) => {
      if (onlyAt !== undefined && revision !== onlyAt) throw new CoreError({ code: "Revision" });
      const prepared = await request("prepareDisk", { id: doc.id, revision, expected });
      backup = prepared.backup;
      const paged = prepared.info.paged;
      const text = await readDisk(doc.id, prepared.token, paged ? doc.offset : 0, paged ? CHUNK_UNITS : undefined);
      return { info: await request("adoptDisk", { id: doc.id, token: prepared.token }), text };
    });
  } finally {
    if (backup) notify("info", { kind: "text", key: "ui.backupMine", params: { path: isolated(backup) } });
  }
  await refresh(doc);
}

/**
 * Saves the writer's text over the file, after the edits before it; `expected` as for
 * takeDisk. The file's text is kept in a side copy first, whose path is told.
 */
export async function keepMine(doc: docs.OpenDocument, expected: string): Promise<void> {
  const kept = await docs.after(doc, async (revision) => {
    const reply = await request("keepMine", { id: doc.id, revision, expected });
    doc.info.value = reply.info;
    return reply;
  });
  if (kept.backup) notify("info", { kind: "text", key: "ui.backupDisk", params: { path: isolated(kept.backup) } });
  await refresh(doc);
}

// A path inside a sentence keeps its own order in a right-to-left one.
const isolated = (path: string) => `\u2068${path}\u2069`;

// The status after a way out, without waiting for the next poll.
async function refresh(doc: docs.OpenDocument): Promise<void> {
  settle(doc);
  await take(doc, await request("status", { id: doc.id }));
}

/**
 * Opens the conflict dialog on the difference between the file and the document's text,
 * and asks meanwhile for the comparison with the last commit, which the dialog offers only
 * when git could make one (inside a repository).
 */
export async function compare(id: string): Promise<void> {
  comparing.value = { id, view: "disk", review: null, git: null, refusal: null, error: null, busy: true };
  await Promise.all([review(null), loadGit(id)]);
}

// The comparison with the last commit; a failure leaves it out, as outside a repository.
async function loadGit(id: string): Promise<void> {
  const doc = docs.get(id);
  if (!doc) return;
  const git = await docs.after(doc, () => request("gitReview", { id: doc.id })).catch(() => null);
  if (git) update(id, { git });
}

// Compares again after the edits before it, keeping `refusal` shown above the result.
async function review(refusal: string | null): Promise<void> {
  const current = comparing.value;
  const doc = current && docs.get(current.id);
  if (!current || !doc) return close();
  comparing.value = { ...current, refusal, busy: true };
  try {
    const reply = await docs.after(doc, () => request("reviewConflict", { id: doc.id }));
    update(current.id, { review: reply, error: null, busy: false });
  } catch (error) {
    update(current.id, { error, busy: false });
  }
}

// Changes the dialog, unless it was closed or moved to another document meanwhile.
function update(id: string, fields: Partial<Comparing>): void {
  if (comparing.value?.id === id) comparing.value = { ...comparing.value, ...fields };
}

/** Shows the comparison with the last commit, once it has come. */
export function showGit(): void {
  if (comparing.value?.git?.available) comparing.value = { ...comparing.value, view: "git" };
}

export function showDisk(): void {
  if (comparing.value) comparing.value = { ...comparing.value, view: "disk" };
}

export function close(): void {
  comparing.value = null;
}

/**
 * Leaves the dialog by taking the disk version or keeping the writer's text, for the file as
 * the comparison read it. When the file (`Conflict`) or the text (`Revision`) moved on
 * meanwhile, the refusal is told and the comparison made again.
 */
export async function choose(way: "disk" | "mine"): Promise<void> {
  const current = comparing.value;
  const doc = current && docs.get(current.id);
  if (!current?.review || !doc || current.busy) return;
  comparing.value = { ...current, busy: true };
  try {
    await (way === "disk" ? takeDisk : keepMine)(doc, current.review.token);
    close();
  } catch (error) {
    if (error instanceof CoreError && error.code === "Conflict") return review("ui.diskConflict");
    if (error instanceof CoreError && error.code === "Revision") return review("ui.revisionConflict");
    update(current.id, { busy: false });
    notifyError(error);
  }
}

/** A way out taken straight from a document's alert, for the file token it was raised for. */
export async function resolve(id: string, way: "disk" | "mine"): Promise<void> {
  const doc = docs.get(id);
  const alert = alerts.value.get(id);
  if (!doc || !alert) return;
  try {
    await (way === "disk" ? takeDisk : keepMine)(doc, alert.token);
  } catch (error) {
    // A file that changed again raises its alert anew at the next poll.
    if (error instanceof CoreError && error.code === "Conflict") settle(doc);
    notifyError(error);
  }
}
