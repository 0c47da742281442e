// Find's marks in the source view: every match of the find bar's plan, the current one
// apart, and the same search's matches in the other side of a split view. A plan is drawn
// only by the view whose text it was made for; the marks then move with the edits until
// the next plan replaces them.
import { StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin } from "@codemirror/view";
import { effect } from "@preact/signals";
import { beside, current, marksFor, planned } from "./find";

const match = Decoration.mark({ class: "kb-find-match" });
const currentMatch = Decoration.mark({ class: "kb-find-match kb-find-current" });

const setMarks = StateEffect.define<DecorationSet>();

const marks = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(setMarks)) return e.value;
    return value.map(tr.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The marks of the plan made for this view's text, if any.
function marksOf(view: EditorView): DecorationSet {
  const shown = marksFor(view.state.doc);
  if (!shown) return Decoration.none;
  const length = view.state.doc.length;
  return Decoration.set(
    shown.matches.filter((m) => m.to <= length && m.from < m.to).map((m, index) => (index === shown.current ? currentMatch : match).range(m.from, m.to)),
    true,
  );
}

const follow = ViewPlugin.define((view) => {
  let gone = false;
  // The plan changes outside any update of the view: the marks follow in a task of their own.
  const stop = effect(() => {
    void planned.value;
    void current.value;
    void beside.value;
    queueMicrotask(() => gone || view.dispatch({ effects: setMarks.of(marksOf(view)) }));
  });
  return {
    destroy() {
      gone = true;
      stop();
    },
  };
});

/** The find bar's matches marked in the source view. */
export const sourceFindMarks = [marks, follow];
