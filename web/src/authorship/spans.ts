// Authorship spans as the page carries them through the changes of the text. A span marks
// text the assistant wrote and nobody changed since: a change moves the spans after it,
// cuts out of a span what it removed or replaced, and what anybody typed, inside a span or
// at its edges, is the writer's own.
import type { ChangeSet } from "@codemirror/state";
import type { Span } from "../services/requests.gen";

/**
 * The spans after `change`: each span's untouched parts, moved to where they now stand.
 * The parts of one span that end up touching again (the text between them was deleted)
 * are one span again.
 */
export function mapSpans(spans: readonly Span[], change: ChangeSet): Span[] {
  if (spans.length === 0 || change.empty) return [...spans];
  // The stretches of the old text the change keeps, each with where it now starts.
  const kept: { from: number; to: number; moved: number }[] = [];
  let at = 0;
  let shift = 0;
  change.iterChanges((fromA, toA, _fromB, toB) => {
    if (fromA > at) kept.push({ from: at, to: fromA, moved: shift });
    shift = toB - toA;
    at = toA;
  });
  kept.push({ from: at, to: change.length, moved: shift });
  const mapped: Span[] = [];
  let first = 0;
  for (const span of spans) {
    while (first < kept.length && (kept[first] as (typeof kept)[number]).to <= span.from) first++;
    for (let index = first; index < kept.length; index++) {
      const stretch = kept[index] as (typeof kept)[number];
      if (stretch.from >= span.to) break;
      const from = Math.max(span.from, stretch.from) + stretch.moved;
      const to = Math.min(span.to, stretch.to) + stretch.moved;
      if (from < to) mapped.push({ from, to, at: span.at });
    }
  }
  return joined(mapped);
}

/**
 * Spans in order with the touching pieces of one writing (same time) made one again: the
 * form the page keeps, so that a change undone leaves the span it split whole.
 */
export function joined(spans: readonly Span[]): Span[] {
  const result: Span[] = [];
  for (const span of spans) {
    const last = result[result.length - 1];
    if (last && last.to === span.from && last.at === span.at) result[result.length - 1] = { ...last, to: span.to };
    else result.push({ ...span });
  }
  return result;
}
