import { describe, expect, it } from "vitest";
import { BlockMap } from "../editor/rich/blockmap";
import { writingRanges } from "./writing";

// The text the writing view marks for the source stretch [from, to) of `text`.
function marked(text: string, from: number, to: number): string[] {
  const map = BlockMap.of(text);
  return writingRanges(map.doc, map, [{ from, to, at: 1 }]).map((range) => map.doc.textBetween(range.from, range.to));
}

const TEXT = "# The title\n\nSome **bold** words here.\n\n> quoted line\n> and more\n\n- one item\n- two items";
const at = (piece: string) => TEXT.indexOf(piece);

describe("the writing view's marks of a source span", () => {
  it.each([
    ["a heading's words without its markup", at("# The"), at("# The") + 11, ["The title"]],
    ["plain words of a paragraph", at("words"), at("words") + 5, ["words"]],
    ["words around emphasis, without its markers", at("Some"), at("words") + 5, ["Some ", "bold", " words"]],
    ["part of an emphasised word", at("bold") + 1, at("bold") + 3, ["ol"]],
    ["a quote over its line marks", at("quoted"), at("and more") + 8, ["quoted line", "and more"]],
    ["list items without their bullets", at("one"), at("two items") + 9, ["one item", "two items"]],
    ["a stretch over two blocks", at("here."), at("quoted") + 6, ["here.", "quoted"]],
    ["nothing for markup alone", at("**bold"), at("**bold") + 2, []],
  ])("%s", (_name, from, to, expected) => {
    expect(marked(TEXT, from, to)).toEqual(expected);
  });

  it("marks nothing and walks nothing without spans", () => {
    const map = BlockMap.of(TEXT);
    expect(writingRanges(map.doc, map, [])).toEqual([]);
  });
});
