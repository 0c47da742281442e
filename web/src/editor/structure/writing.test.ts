// The structure keys of the writing view, as the file reads after them: each case is the
// source with the caret at "‸", the keys, and the source after. What the view then shows
// must be what the file says: the source after builds the very blocks the view holds.
import { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "../rich/blockmap";
import { build } from "../rich/build";
import { blocksOf, chunkKeys } from "../rich/chunks";
import { schema } from "../rich/schema";
import { structureKeys } from "./writing";

const CARET = "‸";

// The document position of the caret mark in the document of `marked`.
function caretIn(marked: string): number {
  let found = -1;
  build(marked).doc.descendants((node, pos) => {
    const at = node.isText ? (node.text ?? "").indexOf(CARET) : -1;
    if (at >= 0) found = pos + at;
    return found < 0;
  });
  if (found < 0) throw new Error(`no caret in ${marked}`);
  return found;
}

// The source after pressing `keys` in the document of `marked`; the keys the structure keymap
// leaves go to the base keymap, as in the view, and a key of no command is typed.
function pressed(marked: string, keys: readonly string[]): { text: string; state: EditorState } {
  const text = marked.replace(CARET, "");
  const map = BlockMap.of(text);
  let state = EditorState.create({ doc: map.doc, schema, selection: TextSelection.create(map.doc, caretIn(marked)) });
  for (const key of keys) {
    const commands = [structureKeys[key], chunkKeys[key]];
    if (!commands.some((command) => command?.(state, (tr) => (state = state.apply(tr))))) state = state.apply(state.tr.insertText(key));
  }
  return {
    text: map
      .update(state.doc)
      .apply(Text.of(text.split("\n")))
      .toString(),
    state,
  };
}

describe("the writing view's structure keys", () => {
  it.each([
    ["Enter after a bullet item's text", "- pears‸", ["Enter"], "- pears\n- "],
    ["Enter inside an item's text", "* pe‸ars", ["Enter"], "* pe\n* ars"],
    ["Enter counting on, the items after too", "1. one‸\n2. two", ["Enter"], "1. one\n2. \n3. two"],
    ["Enter in a list with a parenthesis", "1) one‸", ["Enter"], "1) one\n2) "],
    ["Enter in a list repeating one number", "1. one\n1. two‸", ["Enter"], "1. one\n1. two\n1. "],
    ["Enter in a task item", "- [x] done‸", ["Enter"], "- [x] done\n- [ ] "],
    ["Enter at the start of a task's text", "- [x] ‸done", ["Enter"], "- [ ] \n- [x] done"],
    ["Enter in a quoted list", "> - quoted‸", ["Enter"], "> - quoted\n> - "],
    ["Enter twice ends the list", "- pears‸", ["Enter", "Enter"], "- pears\n\n"],
    ["Enter in an empty middle item", "1. one\n2. ‸\n3. three", ["Enter", "x"], "1. one\n\nx\n\n2. three"],
    ["Enter in an empty nested item", "- a\n  - b\n  - ‸", ["Enter"], "- a\n  - b\n- "],
    ["Enter in an empty task", "- [ ] a\n- [ ] ‸", ["Enter"], "- [ ] a\n\n"],
    ["Tab nests an item under the one before", "- a\n- b‸", ["Tab"], "- a\n  - b"],
    ["Tab starts a numbered sublist at 1", "1. a\n2. b‸\n3. c", ["Tab"], "1. a\n   1. b\n2. c"],
    ["Tab joins the sublist before", "- a\n  - b\n- c‸", ["Tab"], "- a\n  - b\n  - c"],
    ["Tab takes the item's children along", "- a\n- b‸\n  - c", ["Tab"], "- a\n  - b\n    - c"],
    ["Tab on a task item", "- [ ] a\n- [ ] b‸", ["Tab"], "- [ ] a\n  - [ ] b"],
    ["Tab on the first item changes nothing", "- a‸\n- b", ["Tab"], "- a\n- b"],
    ["Shift-Tab moves a nested item out", "- a\n  - b‸", ["Shift-Tab"], "- a\n- b"],
    ["Shift-Tab into a numbered list", "1. a\n   1. b‸\n2. c", ["Shift-Tab"], "1. a\n2. b\n3. c"],
    ["Shift-Tab keeps the items after below", "- a\n  - b‸\n  - c", ["Shift-Tab"], "- a\n- b\n  - c"],
    ["Shift-Tab on a top-level item changes nothing", "- a‸", ["Shift-Tab"], "- a"],
    ["Tab then Shift-Tab", "- a\n- b‸", ["Tab", "Shift-Tab"], "- a\n- b"],
    ["Backspace at a heading's start", "para\n\n## ‸Head", ["Backspace"], "para\n\nHead"],
    ["Backspace twice at a heading's start joins then", "para\n\n## ‸Head", ["Backspace", "Backspace"], "paraHead"],
    ["Backspace at a quote's start", "> ‸quoted\n>\n> more", ["Backspace"], "quoted\n\n> more"],
    ["Backspace at an item's start", "- a\n- ‸b\n- c", ["Backspace"], "- a\n\nb\n\n- c"],
    ["Backspace at a numbered item's start", "1. a\n2. ‸b\n3. c", ["Backspace"], "1. a\n\nb\n\n2. c"],
    ["Backspace at a nested item's start", "- a\n  - ‸b", ["Backspace"], "- a\n- b"],
    ["Shift-Enter in an item", "- a‸b", ["Shift-Enter"], "- a\\\n  b"],
    ["Shift-Enter in a paragraph", "a‸b", ["Shift-Enter"], "a\\\nb"],
    ["Tab within a line", "a‸b", ["Tab"], "a\tb"],
    ["Tab at a line's start changes nothing", "‸ab", ["Tab"], "ab"],
    ["Tab in code", "```\nx‸\n```", ["Tab"], "```\nx\t\n```"],
  ])("%s", (_name, marked, keys, after) => {
    const { text, state } = pressed(marked, keys);
    expect(text).toBe(after);
    // An empty paragraph reads as nothing until the writer types in it; the continuation
    // prefixes a paragraph records make no difference to what it shows.
    const blocks = (doc: Node) => blocksOf(doc).filter((block) => block.content.size > 0 || block.type.name !== "paragraph");
    const shape = (doc: Node) =>
      JSON.stringify(
        blocks(doc).map((block) => block.toJSON()),
        (key, value) => (key === "prefixes" ? undefined : value),
      );
    expect(shape(build(text).doc)).toBe(shape(state.doc));
  });
});
