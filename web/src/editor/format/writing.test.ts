// The format commands in the writing view, as the file sees them: the Markdown of a
// document after a command on a selection.
import { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "../rich/blockmap";
import { schema } from "../rich/schema";
import type { Format } from "./list";
import { formatCommand } from "./writing";

// The position where `text` starts in the document's text nodes (its end with `end`).
function find(doc: Node, text: string, end = false): number {
  let found = -1;
  doc.descendants((node, pos) => {
    const at = found < 0 && node.isText ? (node.text ?? "").indexOf(text) : -1;
    if (at >= 0) found = pos + at + (end ? text.length : 0);
    return found < 0;
  });
  if (found < 0) throw new Error(`no text ${text}`);
  return found;
}

// The Markdown after `format` on the selection from the start of `from` to the end of `to`
// (or the caret at the end of `from`), or null where the command refuses.
function formatted(markdown: string, format: Exclude<Format, "link">, from: string, to?: string): string | null {
  const map = BlockMap.of(markdown);
  const start = EditorState.create({ doc: map.doc, schema });
  const anchor = to === undefined ? find(map.doc, from, true) : find(map.doc, from);
  const head = to === undefined ? anchor : find(map.doc, to, true);
  const state = start.apply(start.tr.setSelection(TextSelection.create(map.doc, anchor, head)));
  let made: Transaction | null = null;
  if (!formatCommand(format)(state, (tr) => (made = tr))) return null;
  return map
    .update((made as Transaction | null)!.doc)
    .apply(Text.of(markdown.split("\n")))
    .toString();
}

describe("the format commands of the writing view", () => {
  it.each([
    ["bold around a word", "one two three", "bold", "two", "two", "one **two** three"],
    ["bold taken off bold text", "one **two** three", "bold", "two", "two", "one two three"],
    ["italic leaving the spaces outside", "one two three", "italic", " two", "two ", "one *two* three"],
    ["a heading", "Title", "heading3", "Title", undefined, "### Title"],
    ["a heading of its level back to a paragraph", "## Title", "heading2", "Title", undefined, "Title"],
    ["a setext heading to another level", "Title\n===", "heading2", "Title", undefined, "## Title"],
    ["a heading of a paragraph of two lines, on one line", "one\ntwo", "heading1", "one", undefined, "# one two"],
    ["a paragraph of a heading", "# Title", "paragraph", "Title", undefined, "Title"],
    ["two paragraphs in a list", "one\n\ntwo", "bulletList", "one", "two", "- one\n- two"],
    ["a list taken away", "- one\n- two", "bulletList", "one", "two", "one\n\ntwo"],
    ["one item out of a list", "- one\n- two\n- three", "bulletList", "two", undefined, "- one\n\ntwo\n\n- three"],
    ["a bulleted list numbered", "- one\n- two", "orderedList", "one", undefined, "1. one\n2. two"],
    ["a numbered list made tasks", "1. one\n2. two", "taskList", "two", undefined, "- [ ] one\n- [ ] two"],
    ["tasks made bullets", "- [ ] one\n- [x] two", "bulletList", "one", undefined, "- one\n- two"],
    ["a quote around paragraphs", "one\n\ntwo", "quote", "one", "two", "> one\n>\n> two"],
    ["a quote taken away", "> one", "quote", "one", undefined, "one"],
    ["a code block of two paragraphs", "a = 1\n\nb = 2", "codeBlock", "a = 1", "b = 2", "```\na = 1\nb = 2\n```"],
    ["a code block back to paragraphs", "```\na = 1\nb = 2\n```", "codeBlock", "a = 1", undefined, "a = 1\n\nb = 2"],
    ["a code block made a formula", "```\nx^2\n```", "math", "x^2", undefined, "$$\nx^2\n$$"],
    ["a selected word made an inline formula", "angle x^2 here", "math", "x^2", "x^2", "angle $x^2$ here"],
    ["a whole paragraph selected made a display formula", "x^2", "math", "x^2", "x^2", "$$\nx^2\n$$"],
    ["a rule after the paragraph", "one\n\ntwo", "rule", "one", undefined, "one\n\n---\n\ntwo"],
    ["a footnote numbered after the others", "one[^1]\n\ntwo\n\n[^1]: A.", "footnote", "two", undefined, "one[^1]\n\ntwo[^2]\n\n[^1]: A.\n\n[^2]: "],
    ["a table after the paragraph", "one", "table", "one", undefined, "one\n\n|  |  |\n| --- | --- |\n|  |  |\n\n"],
  ] as Array<[string, string, Exclude<Format, "link">, string, string | undefined, string]>)("%s", (_case, markdown, format, from, to, after) => {
    expect(formatted(markdown, format, from, to)).toBe(after);
  });

  const table = "| a | b |\n|---|--:|\n| 1 | 2 |";
  it.each([
    ["a row above the header is refused", "tableRowAbove", "a", null],
    ["a row above a row", "tableRowAbove", "1", "| a | b |\n|---|--:|\n|  |  |\n| 1 | 2 |"],
    ["a row below the header", "tableRowBelow", "b", "| a | b |\n|---|--:|\n|  |  |\n| 1 | 2 |"],
    ["the header stays", "tableRowRemove", "a", null],
    ["a row goes", "tableRowRemove", "2", "| a | b |\n|---|--:|"],
    ["a column on the left, the alignment row written again", "tableColumnLeft", "a", "|  | a | b |\n| --- | --- | ---: |\n|  | 1 | 2 |"],
    ["a column on the right", "tableColumnRight", "a", "| a |  | b |\n| --- | --- | ---: |\n| 1 |  | 2 |"],
    ["the first column goes, the row's pipe staying", "tableColumnRemove", "a", "| b |\n| ---: |\n| 2 |"],
    ["a column centred", "tableAlignCenter", "1", "| a | b |\n| :---: | ---: |\n| 1 | 2 |"],
    ["a column's alignment cleared", "tableAlignNone", "2", "| a | b |\n| --- | --- |\n| 1 | 2 |"],
  ] as Array<[string, Exclude<Format, "link">, string, string | null]>)("in a table, %s", (_case, format, at, after) => {
    expect(formatted(table, format, at)).toBe(after);
  });
});
