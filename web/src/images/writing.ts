// Pictures in the writing view: each image drawn with its picture, and pictures pasted or
// dropped into the view, image nodes holding their links going in at the caret, or where
// the drop went, as the writer's own edit.
import { Fragment, Slice, type Node } from "prosemirror-model";
import { Plugin } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { ImageView, type PictureSource } from "./image-view";
import { schema } from "../editor/rich/schema";
import type { PictureInput, Place } from "./input";
import { pictureTargets, type PictureTarget } from "./insert";
import { imageMarkdown, writtenSrc } from "./markdown";

function place(view: EditorView, at: number | null): Place {
  return (assets) => {
    const nodes: Node[] = [];
    for (const asset of assets) {
      if (nodes.length > 0) nodes.push(schema.text(" "));
      nodes.push(schema.nodes["image"]!.create({ source: imageMarkdown(asset.name, asset.src), src: writtenSrc(asset.src), alt: asset.name }));
    }
    const slice = new Slice(Fragment.from(nodes), 0, 0);
    const { state } = view;
    const tr =
      at === null ? state.tr.replaceSelection(slice) : state.tr.replaceRange(Math.min(at, state.doc.content.size), Math.min(at, state.doc.content.size), slice);
    view.dispatch(tr.scrollIntoView());
  };
}

/** Draws the view's images with their pictures from `source`. */
export function writingImages(source: PictureSource): Plugin {
  return new Plugin({ props: { nodeViews: { image: (node, view, getPos) => new ImageView(node, source, view, getPos) } } });
}

/** The writing view's hooks for pasted, dropped and chosen pictures. */
export function writingPictures(input: PictureInput): Plugin {
  return new Plugin({
    // The view takes the pictures chosen for Insert Picture… while it is the one focused last.
    view(view) {
      const target: PictureTarget = { insert: (paths) => input.files(paths, place(view, null)) };
      pictureTargets.attach(target, view.editable);
      const focused = () => pictureTargets.focus(target);
      view.dom.addEventListener("focus", focused);
      return {
        update: (updated) => pictureTargets.update(target, updated.editable),
        destroy() {
          view.dom.removeEventListener("focus", focused);
          pictureTargets.detach(target);
        },
      };
    },
    props: {
      handlePaste(view, event) {
        return view.editable && input.paste(event.clipboardData, place(view, null));
      },
      handleDrop(view, event, _slice, moved) {
        if (moved || !view.editable) return false;
        const at = view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos ?? null;
        if (!input.drop(event.dataTransfer, place(view, at))) return false;
        event.preventDefault();
        return true;
      },
    },
  });
}
