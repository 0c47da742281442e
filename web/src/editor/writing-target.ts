// The find target of a writing view (see targets.ts): its blocks' texts, its selection and
// its places in the positions of its own document.
import type { Node } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorView as WritingEditor } from "prosemirror-view";
import type { TextSegment } from "../services/requests.gen";
import { alone } from "./rich/alone";
import { scroller, TOP_BAND, visibleTop, type FindTarget } from "./targets";

/** The text a writing view's block stands for in a search: inline objects as U+FFFC. */
function blockText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    text += child.isText ? (child.text ?? "") : "\uFFFC".repeat(child.nodeSize);
  });
  return text;
}

export function writingTarget(
  view: WritingEditor,
  positionOf: (offset: number) => number,
  sourceOf: (from: number, to: number) => { from: number; to: number },
): FindTarget {
  return {
    kind: "writing",
    token: () => view.state.doc,
    segments() {
      const out: TextSegment[] = [];
      view.state.doc.descendants((node, pos) => {
        if (!node.isTextblock) return true;
        out.push({ text: blockText(node), from: pos + 1 });
        return false;
      });
      return out;
    },
    selection: () => view.state.selection,
    selected: () => sourceOf(view.state.selection.from, view.state.selection.to),
    select(from, to) {
      view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to)).scrollIntoView());
      // The view scrolls to its selection only while it holds the focus, which the find bar may have.
      if (!view.hasFocus()) bringIntoSight(view, from);
    },
    change(changes) {
      const tr = view.state.tr;
      for (const c of [...changes].reverse()) {
        if (c.insert === "") tr.delete(c.from, c.to);
        else tr.insertText(c.insert, c.from, c.to);
      }
      view.dispatch(alone(tr).scrollIntoView());
    },
    reveal(at, how = "caret") {
      const doc = view.state.doc;
      const pos = Math.min(positionOf(at), doc.content.size);
      const near = TextSelection.near(doc.resolve(pos));
      const block = near.$head;
      const selection = how === "line" && block.parent.isTextblock ? TextSelection.create(doc, block.start(), block.end()) : near;
      const tr = view.state.tr.setSelection(selection);
      view.dispatch(how === "top" ? tr : tr.scrollIntoView());
      // The block that holds the place, whose start is just before it.
      const shown = how === "top" && pos > 0 ? view.nodeDOM(pos - 1) : null;
      if (shown instanceof Element) shown.scrollIntoView({ block: "start" });
      view.focus();
    },
    topOffset() {
      const box = view.dom.getBoundingClientRect();
      const top = Math.max(box.top, visibleTop(view.dom));
      const found = view.posAtCoords({ left: box.left + box.width / 2, top: top + TOP_BAND });
      const pos = found ? found.pos : top > box.top ? view.state.doc.content.size : 0;
      return sourceOf(pos, pos).from;
    },
    focus: () => view.focus(),
  };
}

// Scrolls position `pos` of the writing view into sight, a third down its box, unless it shows.
function bringIntoSight(view: WritingEditor, pos: number): void {
  const box = scroller(view.dom);
  if (!box) return;
  const at = view.coordsAtPos(pos);
  const frame = box.getBoundingClientRect();
  if (at.top >= frame.top && at.bottom <= frame.bottom) return;
  box.scrollTop += at.top - frame.top - frame.height / 3;
}
