// An answer put into the text: the version in progress is sealed, the answer replaces the
// selection as one edit (one step of undo) whose authorship marks the new text as the
// assistant's, and the text as it then stands is kept as a version caused by the action.
import { CoreError } from "../services/errors";
import { request } from "../services/request";
import type { Span } from "../services/requests.gen";
import * as docs from "../stores/documents";

/** Where a job's text came from: a stretch of the document at one revision. */
export interface Selection {
  from: number;
  to: number;
  revision: number;
}

/**
 * The spans after `insert` replaced [from, to): spans before it stay, spans after it move,
 * a span the replacement cut keeps its parts outside it, and the new text is one span.
 */
export function spansAfter(spans: readonly Span[], from: number, to: number, insert: string, at: number): Span[] {
  const moved = insert.length - (to - from);
  const kept: Span[] = [];
  for (const span of spans) {
    if (span.from < from) kept.push({ ...span, to: Math.min(span.to, from) });
    if (span.to > to) kept.push({ ...span, from: Math.max(span.from, to) + moved, to: span.to + moved });
  }
  if (insert.length > 0) kept.push({ from, to: from + insert.length, at });
  return kept.filter((span) => span.to > span.from).sort((a, b) => a.from - b.from);
}

/**
 * Replaces the selection by `answer`. Rejects with `Revision`, changing nothing, when the
 * text moved on since the selection was taken (the writer typed meanwhile).
 */
export async function applyAnswer(doc: docs.OpenDocument, selection: Selection, answer: string, action: string, now = Date.now()): Promise<void> {
  const spans = await docs.after(doc, async (revision) => {
    if (revision !== selection.revision) throw new CoreError({ code: "Revision" });
    const { ranges } = await request("authorship", { id: doc.id });
    await request("historySeal", { id: doc.id });
    return ranges;
  });
  const authorship = spansAfter(spans, selection.from, selection.to, answer, Math.floor(now / 1000));
  await docs.applyChange(doc, selection.revision, { from: selection.from, to: selection.to, insert: answer }, authorship);
  await docs.after(doc, () => request("historySeal", { id: doc.id, cause: `ai:${action}` }));
}
