// The structure keys of the source view. Enter goes on with the list and quote marks of the
// line (a number counts on, a task gives an empty task); in an empty item it takes the
// marker away, and after the last item it ends the list. Shift-Enter starts a line of the
// same item, under its text. Tab and Shift-Tab move the selected list items a level in and
// out with the lines of their children, and elsewhere indent the selected lines (a cursor
// gets a tab character). Backspace right after a heading's marks takes them away, and
// right after a list or quote mark takes that away. Tab never takes the focus out of the
// editable text. Each key first has the text around the selection parsed.
import { indentLess, insertTab } from "@codemirror/commands";
import { deleteMarkupBackward, insertNewlineContinueMarkupCommand } from "@codemirror/lang-markdown";
import { syntaxTree } from "@codemirror/language";
import { type ChangeSpec, type EditorState, type Extension, Prec, type StateCommand } from "@codemirror/state";
import { keymap } from "@codemirror/view";
import type { SyntaxNode } from "@lezer/common";
import { counts, markerAfter, markerNumber, withNumber } from "../list-markers";
import { aroundSelection } from "../parsed";

/** Enter: an empty item loses its marker rather than making the list loose. */
const continueMarkup = insertNewlineContinueMarkupCommand({ nonTightLists: false });

// A line that is a list item with nothing after its marker (or its empty task box), with
// the quote marks before it.
const EMPTY_ITEM = /^((?:[ \t]{0,3}>[ \t]?)*)[ \t]*(?:[-+*]|\d{1,9}[.)])(?:[ \t]+\[[ xX]\])?[ \t]*$/;

const isList = (node: SyntaxNode | null | undefined): node is SyntaxNode => node?.name === "BulletList" || node?.name === "OrderedList";

// The list items among the children of `list`, in order.
function itemsOf(list: SyntaxNode): SyntaxNode[] {
  const out: SyntaxNode[] = [];
  for (let child = list.firstChild; child; child = child.nextSibling) if (child.name === "ListItem") out.push(child);
  return out;
}

// The innermost list item that holds the line of `pos`, or null. The keys run on a state
// whose tree holds the blocks around the selection (`editing`).
function itemAt(state: EditorState, pos: number): SyntaxNode | null {
  const line = state.doc.lineAt(pos);
  const end = line.from + line.text.trimEnd().length;
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(end, -1); node; node = node.parent) {
    if (node.name === "ListItem") return node;
  }
  return null;
}

/**
 * The items of one list the selection touches: the item at its start and its siblings up to
 * the one holding its end, in the innermost list holding both; null outside lists.
 */
function selectedItems(state: EditorState): SyntaxNode[] | null {
  const { from, to } = state.selection.main;
  const first = itemAt(state, from);
  const last = itemAt(state, to);
  if (!first || !last) return null;
  for (let item: SyntaxNode | null = first; item; item = item.parent?.parent ?? null) {
    if (!isList(item.parent)) return null;
    const siblings = itemsOf(item.parent);
    const start = siblings.findIndex((sibling) => sibling.from === item!.from);
    const end = siblings.findIndex((sibling) => sibling.from <= last.from && last.to <= sibling.to);
    if (end >= start) return siblings.slice(start, end + 1);
  }
  return null;
}

/** An item's marker as written: its mark and the white space after it on its line. */
function markerOf(state: EditorState, item: SyntaxNode): { from: number; to: number; text: string } {
  const mark = item.firstChild!;
  const line = state.doc.lineAt(mark.from);
  const spaces = /^[ \t]*/.exec(state.doc.sliceString(mark.to, line.to))![0].length;
  return { from: mark.from, to: mark.to + spaces, text: state.doc.sliceString(mark.from, mark.to + spaces) };
}

// The column where the text of `item` starts: after its marker, or one past its mark when
// nothing follows it on the line.
function textColumn(state: EditorState, item: SyntaxNode): number {
  const marker = markerOf(state, item);
  const line = state.doc.lineAt(marker.from);
  return (marker.to === line.to ? item.firstChild!.to + 1 : marker.to) - line.from;
}

const column = (state: EditorState, pos: number) => pos - state.doc.lineAt(pos).from;

// How far into each line of `item` the quotes around its list reach: the lines' quote marks
// of those quotes, which indentation goes after.
function quoteDepth(item: SyntaxNode): number {
  let depth = 0;
  for (let node = item.parent; node; node = node.parent) if (node.name === "Blockquote") depth++;
  return depth;
}

function afterQuotes(text: string, depth: number): number {
  let at = 0;
  for (let level = 0; level < depth; level++) at += /^[ \t]{0,3}>[ \t]?/.exec(text.slice(at))?.[0].length ?? 0;
  return at;
}

/**
 * The changes that move the lines of `items` by `shift` columns (in when positive, out when
 * negative, as far as their white space goes); blank lines stay as they are.
 */
function shifted(state: EditorState, items: readonly SyntaxNode[], shift: number): ChangeSpec[] {
  const changes: ChangeSpec[] = [];
  const depth = quoteDepth(items[0]!);
  const last = state.doc.lineAt(items[items.length - 1]!.to).number;
  for (let number = state.doc.lineAt(items[0]!.from).number; number <= last; number++) {
    const line = state.doc.line(number);
    const at = afterQuotes(line.text, depth);
    if (line.text.slice(at).trim() === "") continue;
    if (shift > 0) changes.push({ from: line.from + at, insert: " ".repeat(shift) });
    else changes.push({ from: line.from + at, to: line.from + at + Math.min(-shift, /^[ \t]*/.exec(line.text.slice(at))![0].length) });
  }
  return changes;
}

/**
 * The marker changes that give `items` the form of the item marked `previous` before them
 * (a list of their own when null), counting on unless `count` is false; then the ordered
 * `followers` number on from the last of them.
 */
function remarked(
  state: EditorState,
  items: readonly SyntaxNode[],
  previous: string | null,
  count: boolean,
  followers: readonly SyntaxNode[] = [],
): ChangeSpec[] {
  const changes: ChangeSpec[] = [];
  for (const item of items) {
    const marker = markerOf(state, item);
    const wanted = count || previous === null ? markerAfter(previous, marker.text) : previous;
    if (wanted !== marker.text) changes.push({ from: marker.from, to: marker.to, insert: wanted });
    previous = wanted;
  }
  for (const item of followers) {
    const marker = markerOf(state, item);
    const before = previous === null ? null : markerNumber(previous);
    if (before === null || markerNumber(marker.text) === null) break;
    const wanted = withNumber(marker.text, count ? before + 1 : before);
    if (wanted !== marker.text) changes.push({ from: marker.from, to: marker.to, insert: wanted });
    previous = wanted;
  }
  return changes;
}

const countsIn = (state: EditorState, list: SyntaxNode) => counts(itemsOf(list).map((item) => markerNumber(markerOf(state, item).text)));

/**
 * Enter at the end of an empty last item of a list in no other item: the list ends there.
 * The item's line becomes a blank line (of its quotes) and the caret goes to the next, as a
 * line right under an item would read as that item's text.
 */
const endList: StateCommand = ({ state, dispatch }) => {
  const range = state.selection.main;
  const line = state.doc.lineAt(range.head);
  const empty = EMPTY_ITEM.exec(line.text);
  if (!range.empty || !empty || range.head !== line.to) return false;
  const item = itemAt(state, line.to);
  const list = item?.parent;
  if (!item || !isList(list) || list.parent?.name === "ListItem" || itemsOf(list).at(-1)?.from !== item.from) return false;
  const quotes = empty[1]!;
  const insert = `${quotes.trimEnd()}\n${quotes}`;
  dispatch(
    state.update({
      changes: { from: line.from, to: line.to, insert },
      selection: { anchor: line.from + insert.length },
      scrollIntoView: true,
      userEvent: "input",
    }),
  );
  return true;
};

/**
 * Tab in a list: the selected items become the last children of the item before them, their
 * lines moved under its text and their markers of the form of the list they join; in the
 * first item nothing changes. False outside lists.
 */
const indentItems: StateCommand = ({ state, dispatch }) => {
  const items = selectedItems(state);
  if (!items) return false;
  const list = items[0]!.parent!;
  const siblings = itemsOf(list);
  const index = siblings.findIndex((sibling) => sibling.from === items[0]!.from);
  const before = siblings[index - 1];
  if (!before) return true;
  const sub = before.lastChild;
  const joins = isList(sub) && sub.name === list.name;
  const previous = joins ? markerOf(state, itemsOf(sub).at(-1)!).text : null;
  const changes = [
    ...shifted(state, items, textColumn(state, before) - column(state, items[0]!.from)),
    ...remarked(state, items, previous, joins ? countsIn(state, sub) : true),
    ...remarked(state, [], markerOf(state, before).text, countsIn(state, list), siblings.slice(index + items.length)),
  ];
  dispatch(state.update({ changes, scrollIntoView: true, userEvent: "input.indent" }));
  return true;
};

/**
 * Shift-Tab in a nested list: the selected items move out to the list around it, after the
 * item that holds them, their markers of that list's form; the items after them stay
 * below them. In a list in no item nothing changes. False outside lists.
 */
const outdentItems: StateCommand = ({ state, dispatch }) => {
  const items = selectedItems(state);
  if (!items) return false;
  const holder = items[0]!.parent!.parent;
  if (holder?.name !== "ListItem") return true;
  const outer = holder.parent!;
  const siblings = itemsOf(outer);
  const index = siblings.findIndex((sibling) => sibling.from === holder.from);
  const changes = [
    ...shifted(state, items, column(state, holder.from) - column(state, items[0]!.from)),
    ...remarked(state, items, markerOf(state, holder).text, countsIn(state, outer), siblings.slice(index + 1)),
  ];
  dispatch(state.update({ changes, scrollIntoView: true, userEvent: "delete.dedent" }));
  return true;
};

/**
 * Shift-Enter: a new line of the same item or quote, its text under the text of this one
 * (the quote marks repeated, markers as spaces).
 */
const continueLine: StateCommand = ({ state, dispatch }) => {
  if (state.readOnly) return false;
  const { from } = state.selection.main;
  const line = state.doc.lineAt(from);
  const prefix = /^((?:[ \t]{0,3}>[ \t]?)*)([ \t]*(?:(?:[-+*]|\d{1,9}[.)])(?:[ \t]+|$))?(?:\[[ xX]\][ \t]+)?)/.exec(line.text)!;
  const quotes = prefix[1]!;
  const under = prefix[2]!.replace(/\[[ xX]\][ \t]+$/, "");
  const keep = from - line.from >= prefix[0].length ? quotes + " ".repeat(under.length) : "";
  dispatch(state.update(state.replaceSelection(`\n${keep}`), { scrollIntoView: true, userEvent: "input" }));
  return true;
};

/** Backspace right after a heading's marks: they go, and the line is a paragraph. */
const deleteHeadingMarks: StateCommand = ({ state, dispatch }) => {
  const range = state.selection.main;
  if (!range.empty || state.readOnly) return false;
  const line = state.doc.lineAt(range.head);
  const marks = /^ {0,3}#{1,6}[ \t]+/.exec(line.text);
  if (!marks || range.head !== line.from + marks[0].length) return false;
  dispatch(state.update({ changes: { from: line.from, to: range.head }, userEvent: "delete" }));
  return true;
};

// The command while the text may be edited, on the tree around the selection; a read-only
// view lets Tab move the focus on.
const editing =
  (command: StateCommand): StateCommand =>
  (target) =>
    !target.state.readOnly && aroundSelection(command)(target);

/** The source view's structure keys by key, each false where the base keymap should act. */
export const sourceKeys: Readonly<Record<string, StateCommand>> = {
  Enter: editing((target) => endList(target) || continueMarkup(target)),
  "Shift-Enter": editing(continueLine),
  Tab: editing((target) => indentItems(target) || insertTab(target)),
  "Shift-Tab": editing((target) => outdentItems(target) || indentLess(target) || true),
  Backspace: editing((target) => deleteHeadingMarks(target) || deleteMarkupBackward(target)),
};

/** The keys as the source view installs them, before its base keymap. */
export const sourceStructure: Extension = Prec.high(keymap.of(Object.entries(sourceKeys).map(([key, run]) => ({ key, run }))));
