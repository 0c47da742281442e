// Images in the writing view. An image shows its picture, or in its place a box with its
// link and why the picture is missing; its Markdown stays as written until the writer
// points it at another picture (a double click opens the image dialog).
import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import type { Picture } from "../stores/images";
import { writtenImage, writtenSrc } from "./markdown";

/** Where the view gets pictures and texts from. */
export interface PictureSource {
  /** Shows the picture of `src` through `show`, now and when it changes; answers the stop. */
  watch(src: string, show: (picture: Picture) => void): () => void;
  /** The text the writer reads for a failure. */
  errorText(error: unknown): string;
  /** Opens the image dialog of `src`; `relink` points the image at the picture `src`. */
  open?(src: string, relink: (src: string) => void): void;
}

export class ImageView implements NodeView {
  readonly dom: HTMLElement;
  private stop: () => void;

  constructor(node: Node, source: PictureSource, view?: EditorView, getPos?: () => number | undefined) {
    const dom = document.createElement("span");
    dom.className = "kb-image";
    dom.setAttribute("role", "img");
    dom.setAttribute("aria-label", node.attrs["alt"] || node.attrs["src"]);
    if (node.attrs["title"]) dom.title = node.attrs["title"];
    this.dom = dom;
    dom.addEventListener("dblclick", () => source.open?.(node.attrs["src"], (src) => view && relink(view, getPos?.(), src)));
    this.stop = source.watch(node.attrs["src"], (picture) => {
      dom.replaceChildren();
      if ("url" in picture) {
        const img = document.createElement("img");
        img.src = picture.url;
        img.alt = node.attrs["alt"];
        img.draggable = false;
        dom.classList.remove("kb-image-missing");
        dom.append(img);
      } else {
        dom.classList.add("kb-image-missing");
        const link = document.createElement("span");
        link.className = "kb-image-link";
        link.textContent = node.attrs["src"];
        const why = document.createElement("span");
        why.className = "kb-image-why";
        why.textContent = source.errorText(picture.error);
        dom.append(link, why);
      }
    });
  }

  stopEvent(): boolean {
    return false;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.stop();
  }
}

// Points the image at `pos` at the picture `src`, its text and title kept.
function relink(view: EditorView, pos: number | undefined, src: string): void {
  const node = pos === undefined ? null : view.state.doc.nodeAt(pos);
  if (!node || node.type.name !== "image" || !view.editable) return;
  const { alt, title } = node.attrs;
  view.dispatch(view.state.tr.setNodeMarkup(pos as number, null, { ...node.attrs, src: writtenSrc(src), source: writtenImage(alt, src, title) }));
}
