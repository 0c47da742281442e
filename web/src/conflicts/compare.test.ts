import { describe, expect, it } from "vitest";
import { changedWords, hunksOf } from "./compare";

// The marked stretches of a side, as their texts.
const marked = (side: { text: string; marks: ReadonlyArray<readonly [number, number]> }) => side.marks.map(([from, to]) => side.text.slice(from, to));

describe("the words that differ", () => {
  it.each([
    ["one word for another", "The quick fox.", "The slow fox.", ["quick"], ["slow"]],
    ["a letter put into a word marks the word", "a cat sat", "a cart sat", ["cat"], ["cart"]],
    ["a letter taken out of a word marks the word", "a cart sat", "a cat sat", ["cart"], ["cat"]],
    ["a word taken out marks nothing on the other side", "the big dog", "the dog", ["big"], []],
    ["a sentence put in at the end", "Shared start.", "Shared start. My words.", [], ["My words."]],
    ["neighbouring changed words join", "red green blue", "one two blue", ["red green"], ["one two"]],
    ["Japanese words", "今日は雨です。", "今日は晴れです。", ["雨"], ["晴れ"]],
    ["Arabic words", "كتب الولد الدرس", "قرأ الولد الدرس", ["كتب"], ["قرأ"]],
    ["equal lines", "same\nlines", "same\nlines", [], []],
  ])("%s", (_case, theirs, mine, taken, put) => {
    const sides = changedWords(theirs, mine);
    expect([marked(sides.theirs), marked(sides.mine)]).toEqual([taken, put]);
  });
});

describe("the hunks of a unified difference", () => {
  it("reads each hunk's blocks: context, a changed run, a removed and an added line", () => {
    const diff = [
      "--- disk / HEAD",
      "+++ Kimbet",
      "@@ -1,5 +1,5 @@",
      " # Title",
      "-Their line.",
      "+My line.",
      " Between.",
      "-Only theirs.",
      " After.",
      "@@ -20,2 +20,3 @@",
      " Far on.",
      "+Only mine.",
      "\\ No newline at end of file",
      "",
    ].join("\n");
    const hunks = hunksOf(diff);
    expect(hunks.map((h) => [h.line, h.blocks.map((b) => [b.status, b.theirs?.text ?? null, b.mine?.text ?? null])])).toEqual([
      [
        1,
        [
          ["same", null, "# Title"],
          ["changed", "Their line.", "My line."],
          ["same", null, "Between."],
          ["removed", "Only theirs.", null],
          ["same", null, "After."],
        ],
      ],
      [
        20,
        [
          ["same", null, "Far on."],
          ["added", null, "Only mine."],
        ],
      ],
    ]);
    expect(marked(hunks[0]!.blocks[1]!.mine!)).toEqual(["My"]);
  });

  it("joins the lines of a run, and several removed lines then added ones are one change", () => {
    const [hunk] = hunksOf("@@ -1,2 +1,2 @@\n-a one\n-b two\n+a uno\n+b dos\n");
    expect(hunk?.blocks).toEqual([
      {
        status: "changed",
        theirs: {
          text: "a one\nb two",
          marks: [
            [2, 5],
            [8, 11],
          ],
        },
        mine: {
          text: "a uno\nb dos",
          marks: [
            [2, 5],
            [8, 11],
          ],
        },
      },
    ]);
  });

  it.each([
    ["an empty difference", ""],
    ["headers without hunks", "--- disk / HEAD\n+++ Kimbet\n"],
  ])("finds nothing in %s", (_case, diff) => {
    expect(hunksOf(diff)).toEqual([]);
  });
});
