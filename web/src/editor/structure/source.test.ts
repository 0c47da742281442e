// The structure keys of the source view: each case is the text with the caret at "‸" (or a
// selection from the first "‸" to the second), the keys, and the text after them. Keys the
// structure keymap leaves act as the base keymap has them, and a key of no command is typed.
import { insertNewlineAndIndent } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import { EditorSelection, EditorState, type StateCommand } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { markdownExtensions } from "../markdown";
import { sourceKeys } from "./source";

const CARET = "‸";
const BASE: Record<string, StateCommand> = { Enter: insertNewlineAndIndent };

function pressed(marked: string, keys: readonly string[]): string {
  const anchor = marked.indexOf(CARET);
  const second = marked.indexOf(CARET, anchor + 1);
  const head = second < 0 ? anchor : second - 1;
  let state = EditorState.create({
    doc: marked.replaceAll(CARET, ""),
    selection: EditorSelection.single(anchor, head),
    extensions: [markdown({ extensions: markdownExtensions, addKeymap: false })],
  });
  const dispatch = (tr: { state: EditorState }) => void (state = tr.state);
  for (const key of keys) {
    if (sourceKeys[key]?.({ state, dispatch }) || BASE[key]?.({ state, dispatch })) continue;
    state = state.update(state.replaceSelection(key)).state;
  }
  return state.doc.toString();
}

const cases: readonly (readonly [string, string, readonly string[], string])[] = [
  ["Enter after a bullet item's text", "- pears‸", ["Enter"], "- pears\n- "],
  ["Enter inside an item's text", "* pe‸ars", ["Enter"], "* pe\n* ars"],
  ["Enter counting on, the items after too", "1. one‸\n2. two", ["Enter"], "1. one\n2. \n3. two"],
  ["Enter in a list with a parenthesis", "1) one‸", ["Enter"], "1) one\n2) "],
  ["Enter in a task item", "- [x] done‸", ["Enter"], "- [x] done\n- [ ] "],
  ["Enter in a quoted list", "> - quoted‸", ["Enter"], "> - quoted\n> - "],
  ["Enter twice ends the list", "- pears‸", ["Enter", "Enter", "after"], "- pears\n\nafter"],
  ["Enter twice ends a quoted list", "> - a‸", ["Enter", "Enter", "after"], "> - a\n>\n> after"],
  ["Enter in an empty middle item takes its marker away", "1. a\n2. ‸\n3. c", ["Enter"], "1. a\n\n2. c"],
  ["Enter twice in a nested item moves out", "- a\n  - b‸", ["Enter", "Enter"], "- a\n  - b\n- "],
  ["Enter twice in a task", "- [ ] a‸", ["Enter", "Enter"], "- [ ] a\n\n"],
  ["Shift-Enter in an item", "- a‸", ["Shift-Enter"], "- a\n  "],
  ["Shift-Enter in a task", "- [ ] task‸", ["Shift-Enter"], "- [ ] task\n  "],
  ["Shift-Enter in a quoted item", "> 1. a‸", ["Shift-Enter"], "> 1. a\n>    "],
  ["Shift-Enter in a paragraph", "plain‸", ["Shift-Enter"], "plain\n"],
  ["Tab nests an item under the one before", "- a\n- b‸", ["Tab"], "- a\n  - b"],
  ["Tab starts a numbered sublist at 1", "1. a\n2. b‸\n3. c", ["Tab"], "1. a\n   1. b\n2. c"],
  ["Tab joins the sublist before", "- a\n  - b\n- c‸", ["Tab"], "- a\n  - b\n  - c"],
  ["Tab takes the item's children along", "- a\n- b‸\n  - c", ["Tab"], "- a\n  - b\n    - c"],
  ["Tab in a quoted list", "> - a\n> - b‸", ["Tab"], "> - a\n>   - b"],
  ["Tab on selected items", "- a\n- ‸b\n- c‸", ["Tab"], "- a\n  - b\n  - c"],
  ["Tab on the first item changes nothing", "- a‸\n- b", ["Tab"], "- a\n- b"],
  ["Tab in text", "text‸", ["Tab"], "text\t"],
  ["Tab on selected lines", "‸one\ntwo‸", ["Tab"], "  one\n  two"],
  ["Shift-Tab moves a nested item out", "- a\n  - b‸", ["Shift-Tab"], "- a\n- b"],
  ["Shift-Tab into a numbered list", "1. a\n   1. b‸\n2. c", ["Shift-Tab"], "1. a\n2. b\n3. c"],
  ["Shift-Tab keeps the items after below", "- a\n  - b‸\n  - c", ["Shift-Tab"], "- a\n- b\n  - c"],
  ["Shift-Tab on a top-level item changes nothing", "- a‸", ["Shift-Tab"], "- a"],
  ["Shift-Tab on indented text", "  text‸", ["Shift-Tab"], "text"],
  ["Tab then Shift-Tab", "1. a\n2. b‸", ["Tab", "Shift-Tab"], "1. a\n2. b"],
  ["Backspace after a heading's marks", "## ‸Head", ["Backspace"], "Head"],
  ["Backspace after a quote's mark", "> ‸quoted", ["Backspace"], "quoted"],
  ["Backspace after a later item's marker", "- a\n- ‸b", ["Backspace"], "- a\n  b"],
];

describe("the source view's structure keys", () => {
  it.each(cases)("%s", (_name, marked, keys, after) => {
    expect(pressed(marked, keys)).toBe(after);
  });
});

// A state parses only the start of a long text when it is made, and the rest as an editor
// finds the time: the keys have the parse reach their lines first.
describe("the source view's structure keys after a long text not yet parsed", () => {
  const before = "A paragraph of the text before.\n\n".repeat(200);
  it.each(cases)("%s", (_name, marked, keys, after) => {
    expect(pressed(before + marked, keys)).toBe(before + after);
  });
});
