// Backspace at the start of a heading, a quote or a list item in the writing view undoes the
// structure before it joins anything: a heading becomes a paragraph, the first block of a
// quote leaves the quote, and a list item moves out a level (see `liftItem`). A second
// Backspace then joins as usual.
import { type Command, TextSelection } from "prosemirror-state";
import { liftTarget } from "prosemirror-transform";
import { schema } from "../rich/schema";
import { liftItem } from "./lists";

export const liftAtStart: Command = (state, dispatch, view) => {
  const $cursor = state.selection instanceof TextSelection ? state.selection.$cursor : null;
  if (!$cursor || $cursor.parentOffset > 0 || $cursor.depth < 2) return false;
  if ($cursor.parent.type === schema.nodes["heading"]) {
    dispatch?.(state.tr.setNodeMarkup($cursor.before(), schema.nodes["paragraph"], { prefixes: [] }));
    return true;
  }
  if ($cursor.index(-1) > 0) return false;
  const container = $cursor.node(-1).type;
  if (container === schema.nodes["list_item"]) return liftItem(state, dispatch, view);
  if (container !== schema.nodes["blockquote"]) return false;
  const range = $cursor.blockRange();
  const target = range && liftTarget(range);
  if (range === null || target == null) return false;
  dispatch?.(state.tr.lift(range, target).scrollIntoView());
  return true;
};
