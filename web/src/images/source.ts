// Pictures pasted or dropped into the source view: their links go in at the caret, or where
// the drop went, as the writer's own edit.
import { type Extension, Prec } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { PictureInput, Place } from "./input";
import { picturesMarkdown } from "./markdown";

function place(view: EditorView, at: number | null): Place {
  return (assets) => {
    const text = picturesMarkdown(assets);
    if (at === null) return view.dispatch(view.state.replaceSelection(text), { userEvent: "input.paste" });
    const from = Math.min(at, view.state.doc.length);
    view.dispatch({ changes: { from, insert: text }, selection: { anchor: from + text.length }, userEvent: "input.drop" });
  };
}

/** The source view's hooks for pictures, ahead of the dialect's pasting of an address as a link. */
export function sourcePictures(input: PictureInput): Extension {
  return Prec.high(
    EditorView.domEventHandlers({
      paste(event, view) {
        if (view.state.readOnly || !input.paste(event.clipboardData, place(view, null))) return false;
        event.preventDefault();
        return true;
      },
      drop(event, view) {
        const at = view.posAtCoords({ x: event.clientX, y: event.clientY });
        if (view.state.readOnly || !input.drop(event.dataTransfer, place(view, at))) return false;
        event.preventDefault();
        return true;
      },
    }),
  );
}
