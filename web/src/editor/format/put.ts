// Blocks the format commands put in after the caret's block in the writing view.
import type { Node } from "prosemirror-model";
import { type EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { schema } from "../rich/schema";

const nodes = schema.nodes;

// The position after the textblock holding the caret: where a block put in after it goes.
function afterBlock(state: EditorState): number {
  const { $to } = state.selection;
  return $to.depth >= 1 && $to.parent.isTextblock ? $to.after() : $to.pos;
}

/**
 * Puts `block` in after the caret's block (in place of it when that is an empty paragraph),
 * with an empty paragraph after it where no textblock follows (the writer goes on there),
 * the caret at `inside` (an offset into `block`) or in the block after it.
 */
export function putBlock(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, block: Node, inside: number | null): boolean {
  const { $from } = state.selection;
  const emptyParagraph = $from.parent.type === nodes["paragraph"] && $from.parent.content.size === 0 && state.selection.empty;
  const at = emptyParagraph ? $from.before() : afterBlock(state);
  const $at = state.doc.resolve(at);
  if (!$at.parent.canReplaceWith($at.index(), emptyParagraph ? $at.index() + 1 : $at.index(), block.type)) return false;
  if (!dispatch) return true;
  const tr = emptyParagraph ? state.tr.replaceWith(at, $from.after(), block) : state.tr.insert(at, block);
  const end = at + block.nodeSize;
  if (!tr.doc.resolve(end).nodeAfter?.isTextblock) tr.insert(end, nodes["paragraph"]!.create());
  const caret = inside === null ? TextSelection.near(tr.doc.resolve(end + 1)) : TextSelection.create(tr.doc, at + inside);
  dispatch(tr.setSelection(caret).scrollIntoView());
  return true;
}
