// The format commands reaching a source view: it serves them while focused (see
// targets.ts); the link command opens the link editor over the selection or the link
// around it.
import { type EditorState, Transaction, type TransactionSpec } from "@codemirror/state";
import { type EditorView, ViewPlugin } from "@codemirror/view";
import { linkClose } from "../rich/links";
import { editLink, linkedStretch } from "./link-editor";
import type { Format, InlineFormat, TableFormat } from "./list";
import { inPipeTable, tableEdit } from "./pipe-table";
import { insertTable, sourceEdit, toggleInline } from "./source-edits";
import { attachFormat, detachFormat, focusFormat, type FormatState, type FormatTarget, updateFormat } from "./targets";

const INLINE = new Set<Format>(["bold", "italic", "code", "strike", "highlight"]);

function dispatch(view: EditorView, spec: TransactionSpec | null): void {
  if (!spec) return;
  view.dispatch(spec, { annotations: Transaction.userEvent.of("input.format"), scrollIntoView: true });
}

/** Applies `format` to the view's selection; the link opens the link editor. */
export function runSourceFormat(view: EditorView, format: Format): void {
  const { state } = view;
  if (state.readOnly) return;
  if (format === "link") return editSourceLink(view);
  if (INLINE.has(format)) dispatch(view, toggleInline(state, format as InlineFormat));
  else if (format === "table") dispatch(view, insertTable(state));
  else if (format.startsWith("table")) dispatch(view, tableEdit(state, format as TableFormat));
  else dispatch(view, sourceEdit(state, format as Parameters<typeof sourceEdit>[1]));
  view.focus();
}

// An inline link on the selection's line that holds the selection: its range, text and address.
function linkAround(state: EditorState): { from: number; to: number; text: string; href: string; title: string } | null {
  const { from, to } = state.selection.main;
  const line = state.doc.lineAt(from);
  if (to > line.to) return null;
  for (const match of line.text.matchAll(/(?<![\\!])\[((?:[^\]\\]|\\.)*)\]\((<[^>]*>|[^()\s]*)(?:\s+"((?:[^"\\]|\\.)*)")?\)/g)) {
    const start = line.from + match.index;
    const end = start + match[0].length;
    if (from >= start && to <= end) return { from: start, to: end, text: match[1]!, href: match[2]!.replace(/^<(.*)>$/, "$1"), title: match[3] ?? "" };
  }
  return null;
}

// The link editor over the link around the selection, or over the selected text: applied,
// it writes the link ("[text](address)"), or with no address the text alone.
function editSourceLink(view: EditorView): void {
  const { state } = view;
  const found = linkAround(state);
  const selection = state.selection.main;
  const { from, to, text } = found ?? linkedStretch(state.sliceDoc(selection.from, selection.to), selection.from, selection.to);
  const start = view.coordsAtPos(from) ?? { left: 0, top: 0, bottom: 0 };
  const end = view.coordsAtPos(to) ?? start;
  editLink({
    anchor: { left: start.left, top: start.top, bottom: end.bottom },
    initial: { text, href: found?.href ?? "" },
    fixedText: text.includes("\n"),
    apply({ text: written, href }) {
      if (view.state.doc !== state.doc || (!found && !href)) return;
      const shown = written || text || href;
      const insert = href ? `[${shown.replace(/(?<!\\)[[\]]/g, (c) => `\\${c}`)}${linkClose(href, found?.title ?? "")}` : shown;
      dispatch(view, { changes: { from, to, insert }, selection: { anchor: from + insert.length } });
    },
    closed: () => view.focus(),
  });
}

const stateOf = (state: EditorState): FormatState => ({ editable: !state.readOnly, inTable: inPipeTable(state) });

/** Makes the view serve the format commands while it is the one focused last. */
export const sourceFormat = ViewPlugin.define((view) => {
  const target: FormatTarget = { run: (format) => runSourceFormat(view, format) };
  attachFormat(target, stateOf(view.state));
  const focused = () => focusFormat(target);
  view.contentDOM.addEventListener("focus", focused);
  return {
    update(update) {
      if (update.docChanged || update.selectionSet) updateFormat(target, stateOf(update.state));
    },
    destroy() {
      view.contentDOM.removeEventListener("focus", focused);
      detachFormat(target);
    },
  };
});
