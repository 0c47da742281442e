// The writing view's slices as Markdown and back: what a copy writes as text, and what a
// paste of Markdown puts in, as the file reads after it. "‸" marks the caret, two of them
// a selection.
import { Text } from "@codemirror/state";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "../rich/blockmap";
import { build } from "../rich/build";
import { blockStart } from "../rich/chunks";
import { schema } from "../rich/schema";
import { insertSlice, markdownSlice, sliceMarkdown } from "./markdown";

const CARET = "‸";

// The document positions of the marks in the document of `marked`, from the first mark on.
function marks(marked: string): number[] {
  const found: number[] = [];
  build(marked).doc.descendants((node, pos) => {
    if (node.isText) [...(node.text ?? "").matchAll(/‸/g)].forEach((match) => found.push(pos + match.index));
    return true;
  });
  // Each mark before another moved it on by one.
  return found.map((pos, index) => pos - index);
}

function stateOf(marked: string) {
  const text = marked.replaceAll(CARET, "");
  const map = BlockMap.of(text);
  const [anchor, head = anchor] = marks(marked);
  const state = EditorState.create({ doc: map.doc, schema, selection: TextSelection.create(map.doc, anchor!, head) });
  return { text, map, state };
}

const copied = (marked: string) => sliceMarkdown(stateOf(marked).state.selection.content());

function pasted(marked: string, markdown: string): string {
  const { text, map, state } = stateOf(marked);
  const tr = insertSlice(state.tr, markdownSlice(markdown, state.selection.$from));
  return map
    .update(tr.doc)
    .apply(Text.of(text.split("\n")))
    .toString();
}

describe("a copy's text", () => {
  it.each([
    ["a word in bold", "a __bo‸ld wor‸d__ b", "__ld wor__"],
    ["a link", "see ‸[the site](https://example.org)‸.", "[the site](https://example.org)"],
    ["blocks", "‸# Title\n\nSome *text*.‸", "# Title\n\nSome *text*."],
    ["items of a list", "1. one\n2. t‸wo\n3. three‸", "2. wo\n3. three"],
    ["bullet items", "* one\n* t‸wo\n* three‸", "* wo\n* three"],
    ["rows of a table", "| a | b |\n|---|--:|\n| ‸1 | 2 |\n| 3 | 4‸ |", "| 1 | 2 |\n|---|--:|\n| 3 | 4 |"],
    ["a paragraph's lines", "one\n  tw‸o\n  three‸", "o\nthree"],
    ["a quote's blocks", "> ‸one\n>\n> two‸", "one\n\ntwo"],
    ["a word in a list item", "- one\n- t‸wo‸", "wo"],
    ["cells of a row", "| a | b | c |\n|---|---|---|\n| 1 | ‸2 | 3‸ |", "| 2 | 3 |\n| --- | --- |"],
  ])("of %s", (_name, marked, text) => {
    expect(copied(marked)).toBe(text);
  });
});

describe("a paste of Markdown", () => {
  it.each([
    ["inline text into a paragraph", "ab‸cd", "**bold** text", "ab**bold** textcd"],
    ["blocks into a paragraph", "ab‸cd", "# Title\n\nmore", "ab\n\n# Title\n\nmorecd"],
    ["a list into an empty document", "‸", "- x\n- y", "- x\n- y"],
    ["a list into a list item", "- a‸\n- b", "- x\n- y", "- ax\n- y\n- b"],
    ["text over a selection", "a ‸big‸ cat", "*small*", "a *small* cat"],
    ["a table into a paragraph's end", "text‸", "| a |\n|---|\n| 1 |", "text\n\n| a |\n|---|\n| 1 |"],
  ])("of %s", (_name, marked, markdown, after) => {
    expect(pasted(marked, markdown)).toBe(after);
  });

  it("of a copied section into another document reads as it did", () => {
    const section = "## Plan\n\n- [ ] pack\n- [x] book\n\n| day | where |\n|:--|--:|\n| 1 | hut |\n\n> Go *early*.";
    const doc = BlockMap.of(`${section}\n\n# Other`).doc;
    // From the start of the heading's text to the end of the quote, the block before the last.
    const selection = TextSelection.create(doc, blockStart(doc, 0) + 1, blockStart(doc, 4) - 2);
    const text = sliceMarkdown(selection.content());
    expect(text).toBe(section);
    expect(pasted("‸", text)).toBe(section);
  });
});
