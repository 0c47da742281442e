// The assistant's spans drawn in the source view: one mark decoration a span, moved with
// the text between two drawings.
import { type Extension, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView } from "@codemirror/view";
import type { Span } from "../services/requests.gen";

const drawn = StateEffect.define<readonly Span[]>();
const authored = Decoration.mark({ class: "kb-authored" });

const marks = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(set, tr) {
    for (const effect of tr.effects) {
      if (!effect.is(drawn)) continue;
      const length = tr.state.doc.length;
      const fitting = effect.value.filter((span) => span.from < span.to && span.to <= length);
      return Decoration.set(fitting.map((span) => authored.range(span.from, span.to)));
    }
    return set.map(tr.changes);
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** What the source view needs to draw the spans. */
export const sourceAuthorship: Extension = marks;

/** Draws `spans` (offsets of the view's text, in order) in place of the ones drawn before. */
export function drawSource(view: EditorView, spans: readonly Span[]): void {
  view.dispatch({ effects: drawn.of(spans) });
}
