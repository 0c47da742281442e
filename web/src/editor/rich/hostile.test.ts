// Texts that could stop the writing view: very long lines, nesting far past what the core
// reads, and runs of markup that could make a reader go back over the same text again and
// again. Each is read, kept byte-exact, and holds its structure down to the nesting the
// core reads (127 blocks inside one another).
import type { Node } from "prosemirror-model";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { blocksOf, eachBlock } from "./chunks";
import { serializeBlock } from "./serialize";

function depth(node: Node): number {
  let deepest = 0;
  node.forEach((child) => {
    deepest = Math.max(deepest, depth(child));
  });
  return deepest + (node.isBlock && !node.isTextblock ? 1 : 0);
}

describe("the writing view reads", () => {
  it.each([
    ["10 MiB on one line", () => "word ".repeat(2 * 1024 * 1024)],
    ["20,000 nested quotes", () => "> ".repeat(20_000) + "x"],
    ["5,000 nested list items", () => "- ".repeat(5_000) + "x"],
    ["50,000 formula openers on one line", () => "\\(a ".repeat(50_000)],
    ["100,000 footnote openers", () => "[^".repeat(100_000)],
    ["100,000 highlight marks", () => "==a ".repeat(100_000)],
    ["50,000 mixed emphasis runs", () => "*a **b ".repeat(50_000)],
    ["100,000 brackets", () => "[".repeat(50_000) + "]".repeat(50_000)],
  ])(
    "%s, keeping its bytes",
    (_name, make) => {
      const text = make();
      const map = BlockMap.of(text);
      let joined = "";
      eachBlock(map.doc, (block, _pos, index) => {
        const range = map.ranges.at(index)!;
        joined += text.slice(joined.length, range.from) + serializeBlock(block);
      });
      expect(joined + text.slice(joined.length)).toBe(text);
      expect(Math.max(...blocksOf(map.doc).map(depth))).toBeLessThanOrEqual(127);
    },
    120_000,
  );

  it.each([
    [126, "blockquote"],
    [127, "raw_block"],
  ])("a paragraph in %i nested quotes as a %s", (levels, kind) => {
    const map = BlockMap.of(`${"> ".repeat(levels)}x`);
    expect(blocksOf(map.doc)[0]!.type.name).toBe(kind);
  });
});
