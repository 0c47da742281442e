// The format commands reaching a writing view: the view serves them while focused (see
// targets.ts), and the link command opens the link editor over its selection.
import { Plugin } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { linkAt, linkClose } from "../rich/links";
import { schema } from "../rich/schema";
import { cellPlace } from "../rich/tables";
import { editLink, linkedStretch } from "./link-editor";
import type { Format } from "./list";
import { attachFormat, detachFormat, focusFormat, type FormatState, type FormatTarget, updateFormat } from "./targets";
import { formatCommand } from "./writing";

const link = schema.marks["link"]!;

/** Applies `format` to the view's selection; the link opens the link editor. */
export function runWritingFormat(view: EditorView, format: Format): void {
  if (!view.editable) return;
  if (format === "link") return editWritingLink(view);
  formatCommand(format)(view.state, view.dispatch, view);
  view.focus();
}

// The link editor over the link at the selection, or over the selected text: its fields
// make the text a link, change it, or with no address take the link away.
function editWritingLink(view: EditorView): void {
  const { state } = view;
  const { from, to } = state.selection;
  if (!state.selection.$from.parent.inlineContent || state.selection.$from.parent.type.spec.code) return;
  const found = linkAt(state, from);
  const range = found && to <= found.to ? found : null;
  const textOf = (a: number, b: number) => state.doc.textBetween(a, b, "\n", "\uFFFC");
  const {
    from: start,
    to: end,
    text,
  } = range ? { from: range.from, to: range.to, text: textOf(range.from, range.to) } : linkedStretch(textOf(from, to), from, to);
  const title = (range?.mark.attrs["title"] as string | undefined) ?? "";
  const startBox = view.coordsAtPos(start);
  const fixedText = text.includes("\uFFFC") || text.includes("\n");
  editLink({
    anchor: { left: startBox.left, top: startBox.top, bottom: view.coordsAtPos(end).bottom },
    initial: { text, href: (range?.mark.attrs["href"] as string | undefined) ?? "" },
    fixedText,
    apply({ text: written, href }) {
      // A change made meanwhile (from the other view) leaves the positions uncertain.
      if (view.state.doc !== state.doc || (!range && !href)) return;
      // An emptied text keeps the text there was; with none, the address shows.
      const shown = written || text || href;
      const tr = view.state.tr;
      let stop = end;
      if (shown !== text && !fixedText) {
        const marks = (start < end ? state.doc.resolve(start + 1) : state.selection.$from).marks().filter((mark) => mark.type !== link);
        tr.replaceWith(start, end, schema.text(shown, marks));
        stop = start + shown.length;
      }
      tr.removeMark(start, stop, link);
      if (href) tr.addMark(start, stop, link.create({ href, title, close: linkClose(href, title) }));
      view.dispatch(tr.removeStoredMark(link).scrollIntoView());
    },
    closed: () => view.focus(),
  });
}

const stateOf = (view: EditorView): FormatState => ({ editable: view.editable, inTable: cellPlace(view.state.selection.$head) !== null });

/** Makes the view serve the format commands while it is the one focused last. */
export const writingFormat = new Plugin({
  view(view) {
    const target: FormatTarget = { run: (format) => runWritingFormat(view, format) };
    attachFormat(target, stateOf(view));
    const focused = () => focusFormat(target);
    view.dom.addEventListener("focus", focused);
    return {
      update: (updated) => updateFormat(target, stateOf(updated)),
      destroy() {
        view.dom.removeEventListener("focus", focused);
        detachFormat(target);
      },
    };
  },
});
