// The assistant's spans drawn in the writing view. A span is a stretch of the Markdown
// source; the view shows the text of each block without its markup, so each text node is
// found in its block's source, in order, and the parts of the spans over it are marked.
import type { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { eachBlock } from "../editor/rich/chunks";
import type { Span } from "../services/requests.gen";

/** The document's source and the source range of each top-level block. */
export interface Blocks {
  text: Text;
  /** The source range of each top-level block. */
  ranges: { at(index: number): { from: number; to: number } | undefined };
}

const key = new PluginKey<DecorationSet>("kimbet-authorship");

/** What the writing view needs to draw the spans. */
export const writingAuthorship = new Plugin<DecorationSet>({
  key,
  state: {
    init: () => DecorationSet.empty,
    apply: (tr, set) => (tr.getMeta(key) as DecorationSet | undefined) ?? set.map(tr.mapping, tr.doc),
  },
  props: { decorations: (state) => key.getState(state) },
});

// A stretch of source shown as is at a document position.
interface Run {
  source: number;
  pos: number;
  length: number;
}

// The runs of the block `node` at `start` whose source is [from, to): each line of each
// text node where it next occurs. Text shown otherwise than written (escapes, entities)
// is not found and stays unmarked.
function runsOf(node: Node, start: number, text: Text, from: number, to: number, into: Run[]): void {
  const source = text.sliceString(from, to);
  let cursor = 0;
  node.descendants((child, offset) => {
    if (!child.isText) return true;
    let pos = start + 1 + offset;
    for (const line of (child.text ?? "").split("\n")) {
      const found = line === "" ? -1 : source.indexOf(line, cursor);
      if (found >= 0) {
        into.push({ source: from + found, pos, length: line.length });
        cursor = found + line.length;
      }
      pos += line.length + 1;
    }
    return false;
  });
}

/** The document ranges that show the source `spans` (in order) of `doc`. */
export function writingRanges(doc: Node, blocks: Blocks, spans: readonly Span[]): { from: number; to: number }[] {
  const shown: { from: number; to: number }[] = [];
  if (spans.length === 0) return shown;
  let first = 0;
  eachBlock(doc, (block, pos, index) => {
    const range = blocks.ranges.at(index);
    while (first < spans.length && (spans[first] as Span).to <= (range?.from ?? Infinity)) first++;
    if (!range || first >= spans.length || (spans[first] as Span).from >= range.to) return;
    const runs: Run[] = [];
    runsOf(block, pos, blocks.text, range.from, range.to, runs);
    for (const run of runs) {
      for (let index = first; index < spans.length; index++) {
        const span = spans[index] as Span;
        if (span.from >= run.source + run.length) break;
        const from = Math.max(span.from, run.source);
        const to = Math.min(span.to, run.source + run.length);
        if (from < to) shown.push({ from: run.pos + from - run.source, to: run.pos + to - run.source });
      }
    }
  });
  return shown;
}

/** Draws `spans` (offsets of the source) in place of the ones drawn before. */
export function drawWriting(view: EditorView, blocks: Blocks, spans: readonly Span[]): void {
  const doc = view.state.doc;
  const marks = writingRanges(doc, blocks, spans).map((range) => Decoration.inline(range.from, range.to, { class: "kb-authored" }));
  view.dispatch(view.state.tr.setMeta(key, DecorationSet.create(doc, marks)).setMeta("addToHistory", false));
}
