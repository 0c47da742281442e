// Pictures in the source view: pasted, dropped or chosen ones have their links put in at the
// caret, or where the drop went, as the writer's own edit; a Ctrl+click on an image's
// markup opens its image dialog.
import { type EditorState, type Extension, Prec } from "@codemirror/state";
import { EditorView, ViewPlugin } from "@codemirror/view";
import { treeAround } from "../editor/parsed";
import type { PictureInput, Place } from "./input";
import { pictureTargets, type PictureTarget } from "./insert";
import { destination, picturesMarkdown } from "./markdown";

/** Opens the image dialog of `src`; `relink` points the image at the picture `src`. */
export type OpenImage = (src: string, relink: (src: string) => void) => void;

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
export function sourcePictures(input: PictureInput, open: OpenImage): Extension {
  return [chosenPictures(input), sourceDrops(input), imageClicks(open)];
}

/**
 * Where the destination of the inline image whose markup holds `pos` is written, and the
 * `src` it names (without angle brackets, as the writing view reads it); null outside one
 * and for the reference forms, whose destination stands elsewhere.
 */
export function imageAt(state: EditorState, pos: number): { from: number; to: number; src: string } | null {
  for (let node = treeAround(state, pos).resolveInner(pos, 1); node.parent; node = node.parent) {
    if (node.name !== "Image") continue;
    const url = node.getChild("URL");
    if (!url) return null;
    const written = state.sliceDoc(url.from, url.to);
    return { from: url.from, to: url.to, src: written.replace(/^<(.*)>$/, "$1") };
  }
  return null;
}

function imageClicks(open: OpenImage): Extension {
  return EditorView.domEventHandlers({
    mousedown(event, view) {
      if (event.button !== 0 || !(event.ctrlKey || event.metaKey)) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      const image = pos === null ? null : imageAt(view.state, pos);
      if (!image) return false;
      event.preventDefault();
      // The dialog gives the focus back to where it was: here, as after any click in the view.
      view.focus();
      const written = view.state.sliceDoc(image.from, image.to);
      open(image.src, (src) => {
        // Relinked only where the destination still reads as it did when the dialog opened.
        if (view.state.readOnly || view.state.sliceDoc(image.from, image.to) !== written) return;
        view.dispatch({ changes: { from: image.from, to: image.to, insert: destination(src) }, userEvent: "input.replace" });
      });
      return true;
    },
  });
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
