// The format commands in the writing view, as editor commands: marks toggled over the
// selection, the selected blocks made headings, paragraphs, lists, quotes or code (and back
// when they already are), and blocks put in after the caret's. Each edit records the
// markup it is written with, as typing it would.
import { setBlockType, toggleMark, wrapIn } from "prosemirror-commands";
import { Fragment, type Node, type NodeType } from "prosemirror-model";
import { type Command, type EditorState, NodeSelection, TextSelection, type Transaction } from "prosemirror-state";
import { findWrapping, liftTarget } from "prosemirror-transform";
import { alone } from "../rich/alone";
import { oneLine } from "../rich/heading-line";
import { schema } from "../rich/schema";
import { headingLevel, type BlockFormat, type Format, type InlineFormat, type InsertFormat } from "./list";
import { putBlock } from "./put";
import { tableCommands } from "./tables";

const nodes = schema.nodes;

/** The mark each inline format toggles. */
export const MARK_OF: Readonly<Record<InlineFormat, string>> = { bold: "strong", italic: "em", code: "code", strike: "strike", highlight: "highlight" };

/** Whether the mark of `format` covers the selection, or is stored for what is typed next. */
export function markActive(state: EditorState, format: InlineFormat): boolean {
  const type = schema.marks[MARK_OF[format]]!;
  const { from, to, empty, $from } = state.selection;
  if (empty) return !!type.isInSet(state.storedMarks ?? $from.marks());
  let found = false;
  let missing = false;
  state.doc.nodesBetween(from, to, (node) => {
    if (!node.isText || !node.text?.trim()) return;
    if (type.isInSet(node.marks)) found = true;
    else missing = true;
  });
  return found && !missing;
}

/** The ATX heading of `level`. */
const headingAttrs = (level: number) => ({ level, open: `${"#".repeat(level)} `, close: "" });

// Whether every textblock the selection touches satisfies `test`.
function allBlocks(state: EditorState, test: (node: Node) => boolean): boolean {
  const { from, to } = state.selection;
  let all = true;
  state.doc.nodesBetween(from, to, (node) => {
    if (node.isTextblock && !test(node)) all = false;
    return !node.isTextblock;
  });
  return all;
}

// A heading of `level`, or back to a paragraph for headings of that level already.
function heading(level: number): Command {
  return (state, dispatch) => {
    const same = allBlocks(state, (node) => node.type === nodes["heading"] && node.attrs["level"] === level);
    if (same) return setBlockType(nodes["paragraph"]!)(state, dispatch);
    const { from, to } = state.selection;
    return setBlockType(nodes["heading"]!, headingAttrs(level))(state, dispatch && ((tr) => dispatch(oneLine(tr, tr.mapping.map(from), tr.mapping.map(to)))));
  };
}

const isMath = (code: Node) => (code.attrs["open"] as string).trim() === "$$";

// The selected textblocks as one code block fenced with `fence` (formula fences for "$$"),
// their lines joined; a code block of that kind back to paragraphs, one a line; one of the
// other kind fenced so.
function codeBlock(fence: "```" | "$$"): Command {
  const code = nodes["code_block"]!;
  return (state, dispatch) => {
    const { $from, $to } = state.selection;
    if ($from.parent.type === code && $from.sameParent($to)) {
      const block = $from.parent;
      const start = $from.before();
      if (isMath(block) !== (fence === "$$")) {
        dispatch?.(state.tr.setNodeMarkup(start, undefined, { open: fence, close: fence }));
        return true;
      }
      const lines = block.textContent.split("\n").map((line) => nodes["paragraph"]!.create(null, line ? schema.text(line) : null));
      const tr = state.tr.replaceWith(start, $from.after(), lines);
      dispatch?.(tr.setSelection(TextSelection.near(tr.doc.resolve(start + 1))).scrollIntoView());
      return true;
    }
    const range = $from.blockRange($to);
    if (!range) return false;
    const blocks: Node[] = [];
    for (let i = range.startIndex; i < range.endIndex; i++) blocks.push(range.parent.child(i));
    if (!blocks.every((block) => block.isTextblock)) return false;
    const text = blocks.map((block) => block.textBetween(0, block.content.size, "\n", "")).join("\n");
    const made = code.create({ open: fence, close: fence }, text ? schema.text(text) : null);
    if (!range.parent.canReplace(range.startIndex, range.endIndex, Fragment.from(made))) return false;
    const tr = state.tr.replaceWith(range.start, range.end, made);
    dispatch?.(tr.setSelection(TextSelection.create(tr.doc, range.start + 1 + text.length)).scrollIntoView());
    return true;
  };
}

// A formula: a part of a textblock's text selected, or the caret in its text, inline (the
// selection its TeX, an empty one opened for typing); else (an empty line, whole blocks) a
// display formula. One undo step of its own, apart from the typing before it.
const formula: Command = (state, dispatch) => {
  const { $from, $to, from, to, empty } = state.selection;
  const block = $from.parent;
  const text = block.textContent.trim();
  const selected = state.doc.textBetween(from, to, "\n", "\uFFFC").trim();
  const inline = block.inlineContent && !block.type.spec.code && $from.sameParent($to) && text !== "" && (empty || (selected !== "" && selected !== text));
  if (!inline) return codeBlock("$$")(state, dispatch && ((tr) => dispatch(alone(tr))));
  if (!dispatch) return true;
  const tex = state.doc.textBetween(from, to);
  const tr = state.tr.replaceWith(from, to, nodes["math"]!.create({ source: `$${tex}$`, tex, display: false }, undefined, $from.marks()));
  tr.setSelection(empty ? NodeSelection.create(tr.doc, from) : TextSelection.create(tr.doc, from + 1));
  dispatch(alone(tr).scrollIntoView());
  return true;
};

// A quote around the selected blocks, or the blocks out of the quote they stand in.
const quote: Command = (state, dispatch) => {
  const { $from, $to } = state.selection;
  const inside = $from.blockRange($to, (node) => node.type === nodes["blockquote"]);
  if (inside) {
    const target = liftTarget(inside);
    if (target == null) return false;
    dispatch?.(state.tr.lift(inside, target).scrollIntoView());
    return true;
  }
  return wrapIn(nodes["blockquote"]!)(state, dispatch);
};

type ListKind = "bullet" | "ordered" | "task";

const isList = (node: Node) => node.type === nodes["bullet_list"] || node.type === nodes["ordered_list"];
const hasTask = (item: Node) => item.firstChild?.firstChild?.type === nodes["task_marker"];

function kindOf(list: Node): ListKind {
  if (list.type === nodes["ordered_list"]) return "ordered";
  return list.childCount > 0 && list.children.every(hasTask) ? "task" : "bullet";
}

const markerFor = (kind: ListKind, index: number) => (kind === "ordered" ? `${index + 1}. ` : "- ");

// The length of the task box and the spaces after it at the start of an item's first block.
function taskLength(item: Node): number {
  if (!hasTask(item)) return 0;
  const after = item.firstChild!.maybeChild(1);
  return 1 + (after?.isText ? /^ */.exec(after.text ?? "")![0].length : 0);
}

// Gives the item at `pos` the marker and the task box of `kind`.
function reform(tr: Transaction, pos: number, kind: ListKind, index: number): void {
  const item = tr.doc.nodeAt(pos)!;
  tr.setNodeMarkup(pos, undefined, { ...item.attrs, marker: markerFor(kind, index) });
  const first = item.firstChild;
  if (!first || first.type !== nodes["paragraph"]) return;
  const task = taskLength(item);
  if (kind === "task" && task === 0) tr.insert(pos + 2, [nodes["task_marker"]!.create(), schema.text(" ")]);
  if (kind !== "task" && task > 0) tr.delete(pos + 2, pos + 2 + task);
}

// The selected blocks in a list of `kind`, one item each; a list of another kind becomes
// one of `kind`; the selected items of a list of `kind` leave it.
function list(kind: ListKind): Command {
  const type = nodes[kind === "ordered" ? "ordered_list" : "bullet_list"]!;
  return (state, dispatch) => {
    const { $from, $to } = state.selection;
    const inList = $from.blockRange($to, isList);
    if (inList && kindOf(inList.parent) === kind) return unwrapItems(state, dispatch, inList.$from.before(inList.depth), inList.startIndex, inList.endIndex);
    if (inList) {
      if (!dispatch) return true;
      const listPos = inList.$from.before(inList.depth);
      const tr = state.tr.setNodeMarkup(listPos, type, inList.parent.attrs);
      for (let index = inList.parent.childCount - 1; index >= 0; index--) reform(tr, listPos + 1 + offsetBefore(inList.parent, index), kind, index);
      dispatch(tr.scrollIntoView());
      return true;
    }
    return wrapInList(state, dispatch, type, kind);
  };
}

// The offset within `parent` of its child `index`.
function offsetBefore(parent: Node, index: number): number {
  let offset = 0;
  for (let i = 0; i < index; i++) offset += parent.child(i).nodeSize;
  return offset;
}

function wrapInList(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, type: NodeType, kind: ListKind): boolean {
  const { $from, $to } = state.selection;
  const range = $from.blockRange($to);
  const wrapping = range && findWrapping(range, type);
  if (!range || !wrapping) return false;
  if (!dispatch) return true;
  const tr = state.tr.wrap(range, wrapping);
  // All the blocks stand in one item: split it between them, then mark each item.
  const listPos = range.start;
  const item = tr.doc.nodeAt(listPos)!.firstChild!;
  const cuts: number[] = [];
  let pos = listPos + 2;
  for (let i = 0; i < item.childCount - 1; i++) cuts.push((pos += item.child(i).nodeSize));
  for (const cut of cuts.reverse()) tr.split(cut, 1, [{ type: nodes["list_item"]! }]);
  const made = tr.doc.nodeAt(listPos)!;
  for (let index = made.childCount - 1; index >= 0; index--) reform(tr, listPos + 1 + offsetBefore(made, index), kind, index);
  dispatch(tr.scrollIntoView());
  return true;
}

// The items [from, to) of the list at `listPos` out of it, as the blocks they hold; the
// list splits around them. Task boxes go: out of a list "[ ]" is text.
function unwrapItems(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, listPos: number, from: number, to: number): boolean {
  if (!dispatch) return true;
  const tr = state.tr;
  for (let index = to - 1; index >= from; index--) {
    const listNode = tr.doc.nodeAt(listPos)!;
    const itemPos = listPos + 1 + offsetBefore(listNode, index);
    const task = taskLength(listNode.child(index));
    if (task > 0) tr.delete(itemPos + 2, itemPos + 2 + task);
    const item = tr.doc.nodeAt(itemPos)!;
    const range = tr.doc.resolve(itemPos + 1).blockRange(tr.doc.resolve(itemPos + item.nodeSize - 1));
    const target = range && liftTarget(range);
    if (!range || target == null) return false;
    tr.lift(range, target);
  }
  dispatch(tr.scrollIntoView());
  return true;
}

const rule: Command = (state, dispatch) => putBlock(state, dispatch, nodes["horizontal_rule"]!.create({ source: "---" }), null);

// A footnote reference after the selection, numbered after the notes there are, and its
// note at the end of the document, with the caret in it.
const footnote: Command = (state, dispatch) => {
  const { $to } = state.selection;
  if (!$to.parent.inlineContent || $to.parent.type.spec.code) return false;
  let last = 0;
  state.doc.descendants((node) => {
    const label = node.type === nodes["footnote_ref"] || node.type === nodes["footnote"] ? Number(node.attrs["label"]) : NaN;
    if (Number.isInteger(label)) last = Math.max(last, label);
  });
  if (!dispatch) return true;
  const label = String(last + 1);
  const tr = state.tr.insert($to.pos, nodes["footnote_ref"]!.create({ source: `[^${label}]`, label }));
  const end = tr.doc.content.size - 1;
  tr.insert(end, nodes["footnote"]!.create({ label, open: `[^${label}]: ` }, nodes["paragraph"]!.create()));
  dispatch(tr.setSelection(TextSelection.create(tr.doc, end + 2)).scrollIntoView());
  return true;
};

const BLOCKS: Readonly<Record<Exclude<BlockFormat, `heading${number}`>, Command>> = {
  paragraph: setBlockType(nodes["paragraph"]!),
  bulletList: list("bullet"),
  orderedList: list("ordered"),
  taskList: list("task"),
  quote,
  codeBlock: codeBlock("```"),
};

const INSERTS: Readonly<Record<InsertFormat, Command>> = {
  table: tableCommands.table,
  rule,
  math: formula,
  footnote,
};

/** The command of `format` in the writing view; the link goes through the link editor instead. */
export function formatCommand(format: Exclude<Format, "link">): Command {
  const level = headingLevel(format);
  if (level > 0) return heading(level);
  if (format in MARK_OF) return toggleMark(schema.marks[MARK_OF[format as InlineFormat]]!);
  if (format in BLOCKS) return BLOCKS[format as keyof typeof BLOCKS];
  if (format in INSERTS) return INSERTS[format as InsertFormat];
  return tableCommands[format as keyof typeof tableCommands];
}
