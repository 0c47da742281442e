// Find's marks in the writing view: every match of the find bar's plan, the current one
// apart, and the same search's matches in the other side of a split view. A plan is drawn
// only by the view whose text it was made for; the marks then move with the edits until
// the next plan replaces them.
import { effect } from "@preact/signals";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { beside, current, marksFor, planned } from "./find";

const key = new PluginKey<DecorationSet>("kimbet-find-marks");

// The marks of the plan made for this text, if any.
function marksOf(state: EditorState): DecorationSet {
  const shown = marksFor(state.doc);
  if (!shown) return DecorationSet.empty;
  const size = state.doc.content.size;
  const marks = shown.matches
    .filter((m) => m.to <= size && m.from < m.to)
    .map((m, index) => Decoration.inline(m.from, m.to, { class: index === shown.current ? "kb-find-match kb-find-current" : "kb-find-match" }));
  return DecorationSet.create(state.doc, marks);
}

/** The find bar's matches marked in the writing view. */
export const writingFindMarks = new Plugin<DecorationSet>({
  key,
  state: {
    init: () => DecorationSet.empty,
    apply: (tr, value) => (tr.getMeta(key) as DecorationSet | undefined) ?? value.map(tr.mapping, tr.doc),
  },
  props: { decorations: (state) => key.getState(state) },
  view(view) {
    let gone = false;
    // The plan changes outside any transaction: the marks follow in a task of their own.
    const stop = effect(() => {
      void planned.value;
      void current.value;
      void beside.value;
      queueMicrotask(() => gone || view.dispatch(view.state.tr.setMeta(key, marksOf(view.state))));
    });
    return {
      destroy() {
        gone = true;
        stop();
      },
    };
  },
});
