// Lists in the writing view. Enter in an item goes on in a new item below it (a task gives
// an empty task), and in an empty item ends it: a nested item moves out to the list around
// its own, a top-level one leaves its list as a paragraph. Tab makes the selected items
// children of the item before them, Shift-Tab moves nested items out a level. An item
// added or moved takes the marker its new place gives it (see markers.ts), and the numbers
// of the items after it count on as they did.
import { Fragment, NodeRange, type Node, Slice } from "prosemirror-model";
import { type Command, type EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { canJoin, canSplit, liftTarget, ReplaceAroundStep } from "prosemirror-transform";
import { counts, markerAfter, markerNumber, withNumber } from "../list-markers";
import { schema } from "../rich/schema";

const item = schema.nodes["list_item"]!;
const paragraph = schema.nodes["paragraph"]!;
const taskMarker = schema.nodes["task_marker"]!;

const isList = (node: Node | null | undefined): node is Node => node?.type === schema.nodes["bullet_list"] || node?.type === schema.nodes["ordered_list"];

const marker = (node: Node) => node.attrs["marker"] as string;

/** Whether the numbers of `list` count on from item to item (see `counts`). */
const countsOn = (list: Node) => counts(list.children.map((child) => markerNumber(marker(child))));

/**
 * The length of the task box at the start of `block` with the white space after it, 0 for
 * a block without one.
 */
function taskPrefix(block: Node): number {
  if (block.firstChild?.type !== taskMarker) return 0;
  const after = block.maybeChild(1);
  const space = after?.isText ? /^[ \t]*/.exec(after.text ?? "")![0].length : 0;
  return block.firstChild.nodeSize + space;
}

// Whether an item holds nothing but one textblock, empty or an empty task.
function isEmpty(node: Node): boolean {
  const block = node.firstChild;
  return node.childCount === 1 && !!block?.isTextblock && block.content.size === taskPrefix(block);
}

/**
 * Gives the items [from, to) of the list at `pos` the form of the item before each (the
 * first of a list keeps its bullet or starts at 1); then each ordered item after them (none
 * before `from`) counts on from the item before it, or repeats its number where the list
 * does not `count`.
 */
function renumber(tr: Transaction, pos: number, from: number, to: number, count: boolean): void {
  const list = tr.doc.nodeAt(pos);
  if (!isList(list)) return;
  let previous: string | null = null;
  list.forEach((child, offset, index) => {
    let wanted = marker(child);
    if (index >= from && index < to) wanted = count || previous === null ? markerAfter(previous, wanted) : previous;
    const before = previous === null ? null : markerNumber(previous);
    if (index >= from && index >= to && before !== null && markerNumber(wanted) !== null) {
      wanted = withNumber(wanted, count ? before + 1 : before);
    }
    if (wanted !== marker(child)) tr.setNodeMarkup(pos + 1 + offset, undefined, { ...child.attrs, marker: wanted });
    previous = wanted;
  });
}

// The range of sibling list items the selection touches, in the innermost list holding it.
function itemRange(state: EditorState): NodeRange | null {
  const { $from, $to } = state.selection;
  return $from.blockRange($to, (node) => node.firstChild?.type === item) ?? null;
}

// Whether the items of `range` stand in a list inside another list's item.
const isNested = (range: NodeRange) => range.depth >= 2 && range.$from.node(range.depth - 1).type === item;

/** Tab: the selected items become the last children of the item before the first of them. */
export const indentItem: Command = (state, dispatch) => {
  const range = itemRange(state);
  if (!range || range.startIndex === 0) return false;
  if (!dispatch) return true;
  const list = range.parent;
  const listPos = range.$from.before(range.depth);
  const before = list.child(range.startIndex - 1);
  const sub = before.lastChild;
  const joins = isList(sub) && sub.type === list.type;
  const keeps = joins ? countsOn(sub) : true;
  // The items move into the list that ends the item before, or into a new one there.
  const wrapper = item.create(null, list.type.create(null, joins ? item.create() : null));
  const tr = state.tr.step(
    new ReplaceAroundStep(range.start - (joins ? 3 : 1), range.end, range.start, range.end, new Slice(Fragment.from(wrapper), joins ? 3 : 1, 0), 1, true),
  );
  const moved = range.endIndex - range.startIndex;
  const host = tr.doc.resolve(listPos + 1).posAtIndex(range.startIndex - 1);
  const into = tr.doc.nodeAt(host)!;
  const subPos = host + into.nodeSize - 1 - into.lastChild!.nodeSize;
  const count = into.lastChild!.childCount;
  renumber(tr, subPos, count - moved, count, keeps);
  renumber(tr, listPos, range.startIndex, range.startIndex, countsOn(list));
  dispatch(tr.scrollIntoView());
  return true;
};

// Moves the items of a nested `range` out to the list around their own, after the item
// that held them; the items after them in their list become a list of the last one.
function toOuterList(tr: Transaction, range: NodeRange): boolean {
  const outerDepth = range.depth - 2;
  const outerPos = range.$from.before(outerDepth);
  const outer = range.$from.node(outerDepth);
  const parentIndex = range.$from.index(outerDepth);
  const moved = range.endIndex - range.startIndex;
  const end = range.end;
  const endOfList = range.$to.end(range.depth);
  if (end < endOfList) {
    tr.step(new ReplaceAroundStep(end - 1, endOfList, end, endOfList, new Slice(Fragment.from(item.create(null, range.parent.copy())), 1, 0), 1, true));
    // Two lists of one kind side by side would read back as one.
    const $wrapped = tr.doc.resolve(end - 1);
    if (canJoin(tr.doc, end - 1) && $wrapped.nodeBefore?.type === $wrapped.nodeAfter?.type) tr.join(end - 1);
    range = new NodeRange(tr.doc.resolve(range.$from.pos), tr.doc.resolve(tr.mapping.map(endOfList, -1)), range.depth);
  }
  const target = liftTarget(range);
  if (target == null) return false;
  tr.lift(range, target);
  renumber(tr, outerPos, parentIndex + 1, parentIndex + 1 + moved, countsOn(outer));
  return true;
}

// Moves the one item of `range` out of its list, which is in no item: its blocks stand where
// it stood, the list split around them, and its task box goes (out of a list, "[ ]" is text).
function outOfList(tr: Transaction, range: NodeRange): boolean {
  if (range.endIndex - range.startIndex !== 1) return false;
  const list = range.parent;
  const start = range.start;
  const first = list.child(range.startIndex).firstChild!;
  const prefix = first.isTextblock ? taskPrefix(first) : 0;
  if (prefix > 0) tr.delete(start + 2, start + 2 + prefix);
  const end = start + tr.doc.nodeAt(start)!.nodeSize;
  const atStart = range.startIndex === 0;
  const atEnd = range.endIndex === list.childCount;
  const empty = Fragment.from(list.copy(Fragment.empty));
  const sides = (atStart ? Fragment.empty : empty).append(atEnd ? Fragment.empty : empty);
  tr.step(
    new ReplaceAroundStep(
      start - (atStart ? 1 : 0),
      end + (atEnd ? 1 : 0),
      start + 1,
      end - 1,
      new Slice(sides, atStart ? 0 : 1, atEnd ? 0 : 1),
      atStart ? 0 : 1,
    ),
  );
  if (!atEnd && markerNumber(marker(list.child(range.startIndex))) !== null) {
    // The items after it number on from where it stood.
    const rest = tr.mapping.slice(tr.steps.length - 1).map(end - 1, -1);
    const number = markerNumber(marker(list.child(range.startIndex)))!;
    const next = tr.doc.nodeAt(rest)!.firstChild!;
    tr.setNodeMarkup(rest + 1, undefined, { ...next.attrs, marker: withNumber(marker(next), number) });
    renumber(tr, rest, 0, 0, countsOn(list));
  }
  return true;
}

/**
 * The item at the selection moves out a level: to the list around its own when nested (as
 * Shift-Tab), else out of its list as its blocks.
 */
export const liftItem: Command = (state, dispatch) => {
  const range = itemRange(state);
  if (!range) return false;
  const tr = state.tr;
  if (!(isNested(range) ? toOuterList(tr, range) : outOfList(tr, range))) return false;
  dispatch?.(tr.scrollIntoView());
  return true;
};

/** Shift-Tab: the selected items of a nested list move out to the list around it. */
export const outdentItem: Command = (state, dispatch) => {
  const range = itemRange(state);
  if (!range || !isNested(range)) return false;
  const tr = state.tr;
  if (!toOuterList(tr, range)) return false;
  dispatch?.(tr.scrollIntoView());
  return true;
};

/** Whether the selection stands in a list item. */
export const inItem = (state: EditorState): boolean => itemRange(state) !== null;

const emptyBox = () => taskMarker.create({ checked: false, source: "[ ]" });

/**
 * Enter in the text of a list item: the text after the caret goes on in a new item below,
 * which a task item makes an empty task; at the start of a task's text an empty task goes
 * in above. In an empty item the item moves out a level (see `liftItem`).
 */
export const splitItem: Command = (state, dispatch, view) => {
  if (!(state.selection instanceof TextSelection) || !state.selection.$from.sameParent(state.selection.$to)) return false;
  const { $from } = state.selection;
  const block = $from.parent;
  if ($from.depth < 3 || $from.node(-1).type !== item || block.type.spec.code) return false;
  const current = $from.node(-1);
  if (isEmpty(current)) return liftItem(state, dispatch, view);
  if (!dispatch) return true;
  const list = $from.node(-2);
  const listPos = $from.before(-2);
  const index = $from.index(-2);
  const tr = state.tr.deleteSelection();
  const pos = tr.selection.from;
  const prefix = $from.index(-1) === 0 ? taskPrefix(block) : 0;
  if (prefix > 0 && pos - $from.start() <= prefix) {
    tr.insert($from.before(-1), item.create({ marker: marker(current) }, paragraph.create(null, [emptyBox(), schema.text(" ")])));
    tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map($from.start() + prefix)));
  } else {
    // White space at the caret goes: the new item's text starts right after its marker.
    const $pos = tr.doc.resolve(pos);
    const spaces = /^[ \t]*/.exec(tr.doc.textBetween(pos, $pos.end(), "", "\uFFFC"))![0].length;
    tr.delete(pos, pos + spaces);
    const atEnd = pos === tr.doc.resolve(pos).end();
    const types = [{ type: item, attrs: { marker: marker(current) } }, atEnd ? { type: paragraph } : null];
    if (!canSplit(tr.doc, pos, 2, types)) return false;
    tr.split(pos, 2, types);
    let caret = pos + 4;
    if (prefix > 0) {
      tr.insert(caret, [emptyBox(), schema.text(" ")]);
      caret += 2;
    }
    tr.setSelection(TextSelection.create(tr.doc, caret));
  }
  renumber(tr, listPos, index + 1, index + 2, countsOn(list));
  dispatch(tr.scrollIntoView());
  return true;
};
