// The format commands on Markdown text: what each makes of a selection, written as the
// text with "⟦" and "⟧" around the selection before and after ("‸" for a caret).
import { EditorSelection, EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { Format, InlineFormat, TableFormat } from "./list";
import { tableEdit } from "./pipe-table";
import { insertTable, sourceEdit, toggleInline } from "./source-edits";

// A state of `marked`: "⟦" and "⟧" around the selection, or "‸" for the caret.
function stateOf(marked: string): EditorState {
  const caret = marked.indexOf("‸");
  const from = caret >= 0 ? caret : marked.indexOf("⟦");
  const text = marked.replace(/[⟦⟧‸]/g, "");
  const to = caret >= 0 ? caret : marked.indexOf("⟧") - 1;
  return EditorState.create({ doc: text, selection: EditorSelection.single(from, to) });
}

function marked(state: EditorState): string {
  const { from, to } = state.selection.main;
  const text = state.doc.toString();
  return from === to ? `${text.slice(0, from)}‸${text.slice(from)}` : `${text.slice(0, from)}⟦${text.slice(from, to)}⟧${text.slice(to)}`;
}

function run(format: Format, before: string): string | null {
  const state = stateOf(before);
  let spec: TransactionSpec | null;
  if (["bold", "italic", "code", "strike", "highlight"].includes(format)) spec = toggleInline(state, format as InlineFormat);
  else if (format === "table") spec = insertTable(state);
  else if (format.startsWith("table")) spec = tableEdit(state, format as TableFormat);
  else spec = sourceEdit(state, format as Parameters<typeof sourceEdit>[1]);
  return spec ? marked(state.update(spec).state) : null;
}

describe("inline formats in the source view", () => {
  it.each([
    ["bold", "a ⟦word⟧ b", "a **⟦word⟧** b"],
    ["bold", "a ⟦**word**⟧ b", "a ⟦word⟧ b"],
    ["bold", "a **⟦word⟧** b", "a ⟦word⟧ b"],
    ["bold", "a __⟦word⟧__ b", "a ⟦word⟧ b"],
    ["bold", "a ⟦*word*⟧ b", "a **⟦*word*⟧** b"],
    ["bold", "a ⟦***word***⟧ b", "a ⟦*word*⟧ b"],
    ["bold", "⟦word ⟧b", "**⟦word⟧** b"],
    ["bold", "a ‸ b", "a **‸** b"],
    ["bold", "a **‸** b", "a ‸ b"],
    ["italic", "a ⟦word⟧ b", "a *⟦word⟧* b"],
    ["italic", "a ⟦*word*⟧ b", "a ⟦word⟧ b"],
    ["italic", "a _⟦word⟧_ b", "a ⟦word⟧ b"],
    ["italic", "a ⟦**word**⟧ b", "a *⟦**word**⟧* b"],
    ["italic", "a ***⟦word⟧*** b", "a **⟦word⟧** b"],
    ["code", "a ⟦x + y⟧ b", "a `⟦x + y⟧` b"],
    ["code", "a ``⟦x`y⟧`` b", "a ⟦x`y⟧ b"],
    ["strike", "⟦gone⟧", "~~⟦gone⟧~~"],
    ["strike", "⟦~~gone~~⟧", "⟦gone⟧"],
    ["highlight", "⟦seen⟧", "==⟦seen⟧=="],
    ["highlight", "==⟦seen⟧==", "⟦seen⟧"],
  ] as Array<[Format, string, string]>)("%s on %j gives %j", (format, before, after) => {
    expect(run(format, before)).toBe(after);
  });
});

describe("line formats in the source view", () => {
  it.each([
    ["heading2", "Ti‸tle", "## Ti‸tle"],
    ["heading2", "## Ti‸tle", "Ti‸tle"],
    ["heading3", "# Ti‸tle", "### Ti‸tle"],
    ["heading1", "> - It‸em", "> - # It‸em"],
    ["paragraph", "### Ti‸tle", "Ti‸tle"],
    ["heading1", "‸", "# ‸"],
    ["bulletList", "⟦one\ntwo⟧", "- ⟦one\n- two⟧"],
    ["bulletList", "⟦- one\n- two⟧", "⟦one\ntwo⟧"],
    ["bulletList", "⟦one\n\ntwo⟧", "- ⟦one\n\n- two⟧"],
    ["orderedList", "⟦- one\n- two⟧", "⟦1. one\n2. two⟧"],
    ["taskList", "⟦one\n1. two⟧", "- [ ] ⟦one\n- [ ] two⟧"],
    ["taskList", "- [x] do‸ne", "do‸ne"],
    ["bulletList", "  - [ ] ta‸sk", "  - ta‸sk"],
    ["quote", "⟦said\n\nmore⟧", "> ⟦said\n>\n> more⟧"],
    ["quote", "⟦> said\n> more⟧", "⟦said\nmore⟧"],
  ] as Array<[Format, string, string]>)("%s on %j gives %j", (format, before, after) => {
    expect(run(format, before)).toBe(after);
  });
});

describe("blocks in the source view", () => {
  it.each([
    ["codeBlock", "⟦a = 1\nb = 2⟧", "```\n⟦a = 1\nb = 2⟧\n```"],
    ["codeBlock", "```\n⟦a = 1⟧\n```", "⟦a = 1⟧"],
    ["codeBlock", "text\n‸\nafter", "text\n\n```\n‸\n```\n\nafter"],
    ["math", "‸", "$$\n‸\n$$"],
    ["math", "Plain ⟦words⟧ here", "Plain $⟦words⟧$ here"],
    ["math", "Angle ‸ here", "Angle $‸$ here"],
    ["math", "⟦one\ntwo⟧", "$$\n⟦one\ntwo⟧\n$$"],
    ["math", "$$\n⟦x^2⟧\n$$", "⟦x^2⟧"],
    ["rule", "Some te‸xt", "Some text\n\n---‸"],
    ["rule", "Some te‸xt\nmore", "Some text\n\n---‸\n\nmore"],
    ["footnote", "Said‸ so.", "Said[^1] so.\n\n[^1]: ‸"],
    ["footnote", "One[^1] two.‸\n\n[^1]: A.\n", "One[^1] two.[^2]\n\n[^1]: A.\n\n[^2]: ‸"],
    ["table", "Te‸xt", "Text\n\n| ‸ |  |\n| --- | --- |\n|  |  |"],
  ] as Array<[Format, string, string]>)("%s on %j gives %j", (format, before, after) => {
    expect(run(format, before)).toBe(after);
  });
});

describe("tables in the source view", () => {
  const table = (body: string) => `| a | b |\n|---|--:|\n${body}`;
  it.each([
    ["tableRowBelow", table("| 1 | 2‸ |"), table("| 1 | 2 |\n| ‸ |  |")],
    ["tableRowBelow", "| a‸ | b |\n|---|--:|\n| 1 | 2 |", table("| ‸ |  |\n| 1 | 2 |")],
    ["tableRowAbove", table("| 1 | 2‸ |"), table("| ‸ |  |\n| 1 | 2 |")],
    ["tableRowAbove", "| a‸ | b |\n|---|--:|", null],
    ["tableRowRemove", table("| 1 | 2 |\n| 3‸ | 4 |"), table("| ‸1 | 2 |")],
    ["tableRowRemove", "| a‸ | b |\n|---|--:|", null],
    ["tableColumnRight", table("| 1‸ | 2 |"), "| a |  | b |\n| --- | --- | ---: |\n| 1 | ‸ | 2 |"],
    ["tableColumnLeft", table("| 1 | 2‸ |"), "| a |  | b |\n| --- | --- | ---: |\n| 1 | ‸ | 2 |"],
    ["tableColumnRemove", table("| 1 | 2‸ |"), "| a |\n| --- |\n| ‸1 |"],
    ["tableAlignCenter", table("| 1‸ | 2 |"), "| a | b |\n| :---: | ---: |\n| ‸1 | 2 |"],
    ["tableAlignNone", table("| 1 | 2‸ |"), "| a | b |\n| --- | --- |\n| 1 | ‸2 |"],
    ["tableRowBelow", "no‸ table", null],
  ] as Array<[Format, string, string | null]>)("%s on %j gives %j", (format, before, after) => {
    expect(run(format, before)).toBe(after);
  });
});
