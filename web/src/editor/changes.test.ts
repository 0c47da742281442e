import { ChangeSet, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { difference, pastedText, toBatch } from "./changes";

const text = (s: string) => Text.of(s.split("\n"));

describe("difference", () => {
  it.each([
    ["", ""],
    ["", "new"],
    ["old", ""],
    ["one two", "zero one two three"],
    ["a\nb\nc", "a\nB\nc\nd"],
    ["same", "same"],
    ["😀x", "😁x"],
    ["a😀", "a😁"],
    ["x\r\ny", "x\ny"],
    ["abcdef", "azcyef"],
  ])("turns %j into %j, within whole characters", (before, after) => {
    const change = difference(text(before), text(after));
    expect(change.apply(text(before)).toString()).toBe(after);
    for (const c of toBatch(change)) {
      for (const at of [c.from, c.to]) {
        const unit = before.charCodeAt(at);
        expect(at < before.length && unit >= 0xdc00 && unit <= 0xdfff).toBe(false);
      }
    }
  });

  it.each([
    ["one two", "zero one two three", 3, "zero one! two three"],
    ["alpha\nbeta\ngamma", "alpha\nBETA\nbeta\ngamma!", 11, "alpha\nBETA\nbeta\n!gamma!"],
    ["keep this", "keep that", 4, "keep! that"],
  ])("keeps what %j and %j share, so a change beside it maps to its place", (before, after, at, mapped) => {
    const moved = difference(text(before), text(after));
    const mine = ChangeSet.of({ from: at, insert: "!" }, before.length, "\n");
    expect(mine.map(moved).apply(text(after)).toString()).toBe(mapped);
  });

  it("falls back to one replacement when the texts share little", () => {
    const before = "ab".repeat(3000);
    const after = "ba".repeat(3000).replace(/a/g, "c");
    const change = difference(text(before), text(after));
    expect(change.apply(text(before)).toString()).toBe(after);
  });
});

describe("toBatch", () => {
  it("lists the replacements ascending, in the coordinates of the text before", () => {
    const change = ChangeSet.of(
      [
        { from: 5, to: 6, insert: "X" },
        { from: 0, insert: "A" },
      ],
      8,
      "\n",
    );
    expect(toBatch(change)).toEqual([
      { from: 0, to: 0, insert: "A" },
      { from: 5, to: 6, insert: "X" },
    ]);
  });

  it("keeps a lone CR as a character", () => {
    expect(toBatch(ChangeSet.of({ from: 0, insert: "a\rb" }, 0, "\n"))).toEqual([{ from: 0, to: 0, insert: "a\rb" }]);
  });
});

describe("pastedText", () => {
  it.each([
    ["a\r\nb", "a\nb"],
    ["a\rb", "a\nb"],
    ["a\r\r\nb\n", "a\n\nb\n"],
    ["plain", "plain"],
  ])("makes the line ends of %j LF", (pasted, edit) => {
    expect(pastedText(pasted)).toBe(edit);
  });
});
