// Focus mode: everything but the writer's current paragraph, or sentence, steps back
// (appearance.css dims what is not lit). The writing view lights the top-level block that
// holds the caret; the source view the run of lines between blank lines around it. In
// sentence mode the lit paragraph dims again all but the sentence the caret is in.
import { type Extension, RangeSetBuilder, StateEffect } from "@codemirror/state";
import {
  Decoration as SourceDecoration,
  type DecorationSet as SourceDecorations,
  type EditorView as SourceEditor,
  ViewPlugin,
  type ViewUpdate,
} from "@codemirror/view";
import type { Node } from "prosemirror-model";
import { type EditorState, Plugin, PluginKey } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";

export type FocusUnit = "paragraph" | "sentence";

/** What focus mode keeps lit now, null while it is off. */
export type FocusReader = () => FocusUnit | null;

const LIT = "kb-lit";
const DIM = "kb-dim";

/** The sentence of `text` that holds the offset `at`, as [from, to); the whole text when it has none. */
export function sentenceAt(text: string, at: number, language?: string): [number, number] {
  let segmenter: Intl.Segmenter;
  try {
    segmenter = new Intl.Segmenter(language || undefined, { granularity: "sentence" });
  } catch {
    segmenter = new Intl.Segmenter(undefined, { granularity: "sentence" });
  }
  const found = segmenter.segment(text).containing(Math.min(at, Math.max(0, text.length - 1)));
  if (!found) return [0, text.length];
  // The spaces after a sentence belong to it as the engine cuts them; they are not lit.
  return [found.index, found.index + found.segment.trimEnd().length];
}

/** A refresh of the writing view's focus after the setting changed. */
export const focusChanged = new PluginKey<DecorationSet>("kimbet:focus");

// The lit block and its dimmed parts, for the caret in `state`.
function writingFocus(state: EditorState, unit: FocusUnit | null, language?: string): DecorationSet {
  if (!unit) return DecorationSet.empty;
  const $head = state.selection.$head;
  // The document's children are chunks; the writer's blocks are theirs (see chunks.ts).
  if ($head.depth < 2) return DecorationSet.empty;
  const blockFrom = $head.before(2);
  const block = $head.node(2);
  const out = [Decoration.node(blockFrom, blockFrom + block.nodeSize, { class: LIT })];
  if (unit === "sentence" && $head.parent.isTextblock) {
    const textblock = $head.parent;
    const start = $head.start();
    // The other textblocks of the lit block (a list's other items) step back too.
    block.descendants((node: Node, pos: number) => {
      if (!node.isTextblock) return true;
      const from = blockFrom + 1 + pos;
      if (from !== start - 1) out.push(Decoration.node(from, from + node.nodeSize, { class: DIM }));
      return false;
    });
    const text = textblock.textBetween(0, textblock.content.size, undefined, "\uFFFC");
    const [from, to] = sentenceAt(text, $head.parentOffset, language);
    if (from > 0) out.push(Decoration.inline(start, start + from, { class: DIM }));
    if (to < text.length) out.push(Decoration.inline(start + to, start + text.length, { class: DIM }));
  }
  return DecorationSet.create(state.doc, out);
}

/**
 * The writing view's focus, following `unit`, its sentences cut by the rules of `language`;
 * a transaction with `focusChanged` set draws it again.
 */
export function writingFocusPlugin(unit: FocusReader, language?: string): Plugin {
  return new Plugin({
    key: focusChanged,
    state: {
      init: (_, state) => writingFocus(state, unit(), language),
      apply: (tr, value, _before, state) => (tr.docChanged || tr.selectionSet || tr.getMeta(focusChanged) ? writingFocus(state, unit(), language) : value),
    },
    props: { decorations: (state) => focusChanged.getState(state) },
  });
}

// How far from the caret the source view looks for the blank lines around its paragraph.
const MOST_LINES = 2000;

/** Draws the source view's focus again after the setting changed. */
export const sourceFocusChanged = StateEffect.define<null>();

function sourceFocus(view: SourceEditor, unit: FocusUnit | null, language?: string): SourceDecorations {
  if (!unit) return SourceDecoration.none;
  const { doc } = view.state;
  const head = view.state.selection.main.head;
  const here = doc.lineAt(head);
  if (here.text.trim() === "") return SourceDecoration.set([SourceDecoration.line({ class: LIT }).range(here.from)]);
  let first = here.number;
  let last = here.number;
  while (first > 1 && here.number - first < MOST_LINES && doc.line(first - 1).text.trim() !== "") first--;
  while (last < doc.lines && last - here.number < MOST_LINES && doc.line(last + 1).text.trim() !== "") last++;
  const builder = new RangeSetBuilder<SourceDecoration>();
  const from = doc.line(first).from;
  const to = doc.line(last).to;
  let sentence: [number, number] | null = null;
  if (unit === "sentence") {
    const [start, end] = sentenceAt(doc.sliceString(from, to), head - from, language);
    sentence = [from + start, from + end];
  }
  for (let number = first; number <= last; number++) {
    const line = doc.line(number);
    builder.add(line.from, line.from, SourceDecoration.line({ class: LIT }));
    if (!sentence) continue;
    const dimTo = Math.min(line.to, sentence[0]);
    if (dimTo > line.from) builder.add(line.from, dimTo, SourceDecoration.mark({ class: DIM }));
    const dimFrom = Math.max(line.from, sentence[1]);
    if (line.to > dimFrom) builder.add(dimFrom, line.to, SourceDecoration.mark({ class: DIM }));
  }
  return builder.finish();
}

/** The source view's focus, following `unit`; a transaction with `sourceFocusChanged` draws it again. */
export function sourceFocusExtension(unit: FocusReader, language?: string): Extension {
  return ViewPlugin.fromClass(
    class {
      decorations: SourceDecorations;
      constructor(view: SourceEditor) {
        this.decorations = sourceFocus(view, unit(), language);
      }
      update(update: ViewUpdate) {
        const asked = update.transactions.some((tr) => tr.effects.some((effect) => effect.is(sourceFocusChanged)));
        if (update.docChanged || update.selectionSet || asked) this.decorations = sourceFocus(update.view, unit(), language);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}
