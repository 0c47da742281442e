// Pictures pasted, dropped or chosen for the source view: their links go in at the caret, or
// where the drop went, as the writer's own edit.
import { type Extension, Prec } from "@codemirror/state";
import { EditorView, ViewPlugin } from "@codemirror/view";
import type { PictureInput, Place } from "./input";
import { pictureTargets, type PictureTarget } from "./insert";
import { picturesMarkdown } from "./markdown";

function place(view: EditorView, at: number | null): Place {
  return (assets) => {
    const text = picturesMarkdown(assets);
    if (at === null) return view.dispatch(view.state.replaceSelection(text), { userEvent: "input.paste" });
    const from = Math.min(at, view.state.doc.length);
    view.dispatch({ changes: { from, insert: text }, selection: { anchor: from + text.length }, userEvent: "input.drop" });
  };
}

// The view takes the pictures chosen for Insert Picture… while it is the one focused last.
const chosenPictures = (input: PictureInput) =>
  ViewPlugin.define((view) => {
    const target: PictureTarget = { insert: (paths) => input.files(paths, place(view, null)) };
    pictureTargets.attach(target, !view.state.readOnly);
    const focused = () => pictureTargets.focus(target);
    view.contentDOM.addEventListener("focus", focused);
    return {
      update: (update) => pictureTargets.update(target, !update.state.readOnly),
      destroy() {
        view.contentDOM.removeEventListener("focus", focused);
        pictureTargets.detach(target);
      },
    };
  });

/** The source view's hooks for pictures, ahead of the dialect's pasting of an address as a link. */
export function sourcePictures(input: PictureInput): Extension {
  return [chosenPictures(input), sourceDrops(input)];
}

function sourceDrops(input: PictureInput): Extension {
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
