// The parts of the document model beyond CommonMark as the writing view reads them:
// footnotes, formulas, highlights, alerts, the table of contents and front matter.
import { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { blocksOf, blockStart } from "./chunks";
import { furnish, type TocSpec } from "./furniture";
import { schema } from "./schema";

// A block as its kind and the kinds of what it holds: "paragraph(text'x ' math'a' text' y')".
function summary(node: Node): string {
  if (node.isText) {
    const marks = node.marks.map((mark) => `${mark.type.name}:`).join("");
    return `${marks}text'${node.text}'`;
  }
  const leaf: Record<string, string> = { math: "tex", footnote_ref: "label", toc: "source", raw_block: "kind", raw_inline: "source" };
  const shown = leaf[node.type.name];
  if (shown) return `${node.type.name}'${node.attrs[shown]}'${node.type.name === "math" && node.attrs["display"] ? "!" : ""}`;
  const attrs = node.type.name === "blockquote" && node.attrs["alert"] ? `[${node.attrs["alert"]}]` : "";
  const inner: string[] = [];
  node.forEach((child) => inner.push(summary(child)));
  return `${node.type.name}${attrs}(${inner.join(" ")})`;
}

const blocks = (text: string) => blocksOf(BlockMap.of(text).doc).map(summary);

describe("the writing view reads", () => {
  it.each([
    ["\\(a+b\\)", ["paragraph(math'a+b')"]],
    ["x \\(a\\) y", ["paragraph(text'x ' math'a' text' y')"]],
    ["\\( a \\) and \\(\\)", ["paragraph(raw_inline'\\(' text' a ' raw_inline'\\)' text' and ' raw_inline'\\(' raw_inline'\\)')"]],
    ["\\(a\nb\\)", ["paragraph(raw_inline'\\(' text'a\nb' raw_inline'\\)')"]],
    ["\\\\(a\\)", ["paragraph(raw_inline'\\\\' text'(a' raw_inline'\\)')"]],
    ["$x$ and $$y$$", ["paragraph(math'x' text' and ' math'y'!)"]],
    ["$ x$ costs $5", ["paragraph(text'$ x$ costs $5')"]],
    ["\\[\nx^2\n\\]", ["paragraph(math'\nx^2\n'!)"]],
    ["$$\nx^2\n$$", ["paragraph(math'\nx^2\n'!)"]],
    ["==mark== and `==code==`", ["paragraph(highlight:text'mark' text' and ' code:text'==code==')"]],
    ["a == b, ===x=== and ==a", ["paragraph(text'a == b, ===x=== and ==a')"]],
    ["==x *em* y==", ["paragraph(highlight:text'x ' em:highlight:text'em' highlight:text' y')"]],
    ["Note[^1] here.\n\n[^1]: The *note*.", ["paragraph(text'Note' footnote_ref'1' text' here.')", "footnote(paragraph(text'The ' em:text'note' text'.'))"]],
    // Notes on the lines one after another stay apart; one with a lazy line keeps its source.
    [
      "a[^1] b[^2]\n\n[^1]: One.\n[^2]: Two.\nText\n[^3]: Three.",
      [
        "paragraph(text'a' footnote_ref'1' text' b' footnote_ref'2')",
        "footnote(paragraph(text'One.'))",
        "raw_block'FootnoteDefinition'",
        "footnote(paragraph(text'Three.'))",
      ],
    ],
    ["[TOC]  ", ["toc'[TOC]  '"]],
    ["- [toc]", ["bullet_list(list_item(paragraph(raw_inline'[toc]')))"]],
    ["> [!NOTE]\n> Read *this*.", ["blockquote[note](paragraph(text'Read ' em:text'this' text'.'))"]],
    ["> [!warning]\n>\n> Careful.", ["blockquote[warning](paragraph(text'Careful.'))"]],
    ["> [!NOTE] not alone", ["blockquote(paragraph(raw_inline'[!NOTE]' text' not alone'))"]],
    ["---\ntitle: A\n---\n\n# A", ["raw_block'FrontMatter'", "heading(text'A')"]],
    ["+++\ntitle = 1\n+++", ["raw_block'FrontMatter'"]],
    ["---\n\n---", ["horizontal_rule()", "horizontal_rule()"]],
    ["text\n\n---\na: 1\n---", ["paragraph(text'text')", "horizontal_rule()", "heading(text'a: 1')"]],
  ])("%j as %j", (text, expected) => {
    expect(blocks(text)).toEqual(expected);
  });
});

// The text after typing `insert` just after the first `anchor` in the document's text.
function typed(text: string, anchor: string, insert: string): string {
  const map = BlockMap.of(text);
  let at = -1;
  map.doc.descendants((node, pos) => {
    const found = node.isText ? (node.text ?? "").indexOf(anchor) : -1;
    if (at < 0 && found >= 0) at = pos + found + anchor.length;
    return at < 0;
  });
  const state = EditorState.create({ doc: map.doc, schema });
  const tr = state.tr.setSelection(TextSelection.create(state.doc, at)).insertText(insert);
  return map
    .update(tr.doc)
    .apply(Text.of(text.split("\n")))
    .toString();
}

describe("an edit", () => {
  it.each([
    ["in an alert", "> [!TIP]\n> Use it.", "Use", "d", "> [!TIP]\n> Used it."],
    ["in an alert after its own marker line", "> [!TIP]\n>\n> Use it.", "Use", "d", "> [!TIP]\n>\n> Used it."],
    ["in a footnote", "x[^n]\n\n[^n]: One.\n\n    Two.", "Two", "!", "x[^n]\n\n[^n]: One.\n\n    Two!."],
    ["in a highlight", "a ==big== b", "big", "ger", "a ==bigger== b"],
    ["beside a formula", "x $a^2$ y", "y", "z", "x $a^2$ yz"],
    ["after front matter", "---\nt: 1\n---\n\nbody", "body", "!", "---\nt: 1\n---\n\nbody!"],
  ])("%s changes its own bytes only", (_name, text, anchor, insert, expected) => {
    expect(typed(text, anchor, insert)).toBe(expected);
  });
});

describe("the document's furniture", () => {
  const text = "One[^b], two[^A], again[^B].\n\n[toc]\n\n# Start\n\n### Deep\n\n## Mid\n\n[^a]: A[^c].\n\n[^b]: B.\n\n[^z]: Unused.";
  const doc = BlockMap.of(text).doc;
  const set = furnish(doc);

  it("numbers notes by first reference, then those nothing refers to, labels without case", () => {
    const numbers: string[] = [];
    doc.descendants((node, pos) => {
      if (node.type.name !== "footnote_ref" && node.type.name !== "footnote") return true;
      const decoration = set.find(pos, pos + node.nodeSize).find((d) => d.from === pos && d.to === pos + node.nodeSize);
      numbers.push(
        `${node.type.name === "footnote" ? "note" : "ref"} ${node.attrs["label"]}=${(decoration as unknown as { type: { attrs: Record<string, string> } }).type.attrs["data-number"]}`,
      );
      return true;
    });
    expect(numbers).toEqual(["ref b=1", "ref A=2", "ref B=1", "note a=2", "ref c=3", "note b=1", "note z=4"]);
  });

  it("lists the headings for a table of contents", () => {
    const pos = blockStart(BlockMap.of(text).doc, 1);
    const [toc] = set.find(pos, pos + 1);
    expect((toc!.spec as TocSpec).entries.map((e) => `${e.level} ${e.text}`)).toEqual(["1 Start", "3 Deep", "2 Mid"]);
  });
});
