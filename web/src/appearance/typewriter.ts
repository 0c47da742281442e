// Typewriter scrolling: while the writer types or moves the caret, the caret's line stays at
// the middle of the view and the text moves past it. appearance.css gives each view half a
// view of room above and below the text, so that its first and last lines reach the middle.
import { EditorState as SourceState, type Extension, Transaction } from "@codemirror/state";
import { EditorView as SourceEditor } from "@codemirror/view";
import { Plugin } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";

/** Whether typewriter scrolling is on now. */
export type TypewriterReader = () => boolean;

// The writing view's scrolling box: the view's place in the editor area.
const scrollerOf = (view: EditorView) => view.dom.closest<HTMLElement>(".kb-writing");

function centre(view: EditorView): void {
  const scroller = scrollerOf(view);
  if (!scroller || !view.hasFocus()) return;
  const caret = view.coordsAtPos(view.state.selection.head);
  const box = scroller.getBoundingClientRect();
  scroller.scrollTop += (caret.top + caret.bottom) / 2 - (box.top + box.height / 2);
}

/** The writing view's typewriter, on while `on` answers true. */
export function writingTypewriter(on: TypewriterReader): Plugin {
  return new Plugin({
    view: () => {
      let frame = 0;
      return {
        // After the frame, once the view has drawn the change and scrolled the caret into sight.
        update: (view, before) => {
          if (!on() || (view.state.doc === before.doc && view.state.selection.eq(before.selection))) return;
          cancelAnimationFrame(frame);
          frame = requestAnimationFrame(() => centre(view));
        },
        destroy: () => cancelAnimationFrame(frame),
      };
    },
  });
}

/** The source view's typewriter: the writer's own edits and moves scroll the caret to the middle. */
export function sourceTypewriter(on: TypewriterReader): Extension {
  return SourceState.transactionExtender.of((tr) => {
    // A change from elsewhere (another view, a reload) carries no user event and scrolls nothing.
    if (!on() || !(tr.docChanged || tr.selection) || tr.annotation(Transaction.userEvent) === undefined) return null;
    return { effects: SourceEditor.scrollIntoView(tr.newSelection.main.head, { y: "center" }) };
  });
}
