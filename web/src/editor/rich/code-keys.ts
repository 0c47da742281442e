// Leaving a code block in the writing view without the mouse: → at its very end, or ↓ on its
// last line, with no text after the block, and Enter on an empty last line (the second Enter
// after its code) go on in a new paragraph after it. Ctrl+Enter leaves it from anywhere, as
// the base keys have it.
import { type Command, type EditorState, Selection, TextSelection, type Transaction } from "prosemirror-state";
import { schema } from "./schema";

// Whether the selection is a caret in code with nothing after it on its line (`line`) or in
// its block.
function caretAtEnd(state: EditorState, line: boolean): boolean {
  const { $head, empty } = state.selection;
  if (!empty || !$head.parent.type.spec.code) return false;
  const after = $head.parent.textBetween($head.parentOffset, $head.parent.content.size);
  return line ? !after.includes("\n") : after === "";
}

// Whether any text follows the block that holds the selection's head.
const textAfter = (state: EditorState) => Selection.findFrom(state.doc.resolve(state.selection.$head.after()), 1, true) !== null;

// Puts an empty paragraph after the code block that holds the head of `tr`'s selection, the caret in it.
function paragraphAfter(tr: Transaction): Transaction {
  const at = tr.selection.$head.after();
  tr.insert(at, schema.nodes["paragraph"]!.create());
  return tr.setSelection(TextSelection.create(tr.doc, at + 1)).scrollIntoView();
}

// An arrow key past the end of a code block that nothing follows.
const past =
  (line: boolean): Command =>
  (state, dispatch) => {
    if (!caretAtEnd(state, line) || textAfter(state)) return false;
    dispatch?.(paragraphAfter(state.tr));
    return true;
  };

// Enter on the empty last line of a code block: that line goes and a paragraph follows.
const enterTwice: Command = (state, dispatch) => {
  const { $head } = state.selection;
  if (!caretAtEnd(state, false) || !$head.parent.textContent.endsWith("\n")) return false;
  dispatch?.(paragraphAfter(state.tr.delete($head.pos - 1, $head.pos)));
  return true;
};

export const codeKeys: Record<string, Command> = {
  ArrowRight: past(false),
  ArrowDown: past(true),
  Enter: enterTwice,
};
