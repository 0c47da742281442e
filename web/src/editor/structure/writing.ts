// The structure keys of the writing view: Enter and Shift-Enter, Tab and Shift-Tab, and
// Backspace at the start of a block. Tab never takes the focus out of the text while the
// view is editable: in a list it moves items, in a code block it is a tab character, and
// elsewhere it is one where white space changes no meaning (within a line, not at its start).
import { chainCommands } from "prosemirror-commands";
import type { Command } from "prosemirror-state";
import { schema } from "../rich/schema";
import { indentItem, inItem, outdentItem, splitItem } from "./lists";
import { liftAtStart } from "./starts";

/**
 * Shift-Enter: a line break. In a paragraph a hard break (a backslash at the line's end, as
 * the file reads it), in code a new line; a heading or a table cell holds one line.
 */
const lineBreak: Command = (state, dispatch) => {
  const block = state.selection.$from.parent;
  if (block.type.spec.code) dispatch?.(state.tr.insertText("\n").scrollIntoView());
  else if (block.type === schema.nodes["paragraph"]) {
    const hardBreak = schema.nodes["raw_inline"]!.create({ source: "\\\n", kind: "HardBreak" });
    dispatch?.(state.tr.replaceSelectionWith(hardBreak, false).scrollIntoView());
  }
  return true;
};

// A tab character in code.
const codeTab: Command = (state, dispatch) => {
  if (!state.selection.$from.parent.type.spec.code) return false;
  dispatch?.(state.tr.insertText("\t").scrollIntoView());
  return true;
};

// A tab character at the caret within a line of text; nothing at a line's start, where
// white space would make the line read as something else (code, a continuation), nor over
// a selection, which Tab does not replace.
const textTab: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  if (!empty) return true;
  const before = $from.parentOffset > 0 ? state.doc.textBetween($from.pos - 1, $from.pos, "\n", "\uFFFC") : "\n";
  if ($from.parent.isTextblock && before !== "\n") dispatch?.(state.tr.insertText("\t").scrollIntoView());
  return true;
};

// Tab in a list where the items cannot move (in its first item): nothing, the focus kept.
const stayInItem: Command = (state) => inItem(state);

// The keys act only while the writer can edit; a read-only view lets Tab move the focus on.
const editing =
  (command: Command): Command =>
  (state, dispatch, view) =>
    view?.editable === false ? false : command(state, dispatch, view);

/** The keymap, to follow the table keys and come before the base keymap. */
export const structureKeys: Record<string, Command> = {
  Enter: editing(splitItem),
  "Shift-Enter": editing(lineBreak),
  Tab: editing(chainCommands(codeTab, indentItem, stayInItem, textTab)),
  "Shift-Tab": editing(chainCommands(outdentItem, () => true)),
  Backspace: editing(liftAtStart),
};
