import { describe, expect, it } from "vitest";
import type { Range } from "./build";
import { BlockRanges } from "./ranges";

// Ranges of `count` blocks of 3 units, a blank line of 2 between each.
const blocks = (count: number): Range[] => Array.from({ length: count }, (_, i) => ({ from: 5 * i, to: 5 * i + 3 }));

// What a replace does, on a plain array.
function replaced(model: Range[], head: number, removed: number, written: Range[], shift: number): Range[] {
  const after = model.slice(head + removed).map((range) => ({ from: range.from + shift, to: range.to + shift }));
  return [...model.slice(0, head), ...written, ...after];
}

// A repeatable sequence of numbers in [0, 1).
function numbers(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

describe("the block ranges", () => {
  it.each([1, 3, 256])("in groups of %i follow every replace as a plain list does", (group) => {
    const random = numbers(group);
    let model = blocks(40);
    const ranges = new BlockRanges(model, group);
    for (let step = 0; step < 400; step++) {
      const head = Math.floor(random() * (model.length + 1));
      // Mostly one block written again, as a keystroke does; now and then runs removed or added.
      const removed = Math.min(model.length - head, random() < 0.8 ? 1 : Math.floor(random() * 12));
      const added = random() < 0.8 ? 1 : Math.floor(random() * 12);
      // The written blocks take the place of the removed ones, each a unit or two longer or shorter.
      const from = model[head]?.from ?? (head > 0 ? (model[head - 1] as Range).to + 2 : 0);
      const oldEnd = removed > 0 ? (model[head + removed - 1] as Range).to : from;
      const written: Range[] = [];
      for (let i = 0, at = from; i < added; i++) {
        const to = at + 1 + Math.floor(random() * 5);
        written.push({ from: at, to });
        at = to + 2;
      }
      const newEnd = (written[written.length - 1]?.to ?? from) + (removed === 0 && added > 0 ? 2 : 0);
      const shift = newEnd - oldEnd;
      model = replaced(model, head, removed, written, shift);
      ranges.replace(head, removed, written, shift);
      expect(ranges.length).toBe(model.length);
      expect([...ranges]).toEqual(model);
      expect(model.map((_, index) => ranges.at(index))).toEqual(model);
      const offset = Math.floor(random() * ((model[model.length - 1]?.to ?? 0) + 2));
      expect(ranges.indexAt(offset)).toBe(model.findIndex((range) => offset < range.to));
    }
  });

  it("answers nothing outside the blocks", () => {
    const ranges = new BlockRanges(blocks(5), 2);
    expect([ranges.at(-1), ranges.at(5)]).toEqual([undefined, undefined]);
  });

  it.each([
    [0, 0],
    [2, 0],
    [3, 1],
    [8, 1],
    [9, 2],
    [23, 4],
    [24, -1],
  ])("finds the first block ending after offset %i: %i", (offset, index) => {
    // The second block grown by one unit: [0,3) [5,9) [11,14) [16,19) [21,24).
    const ranges = new BlockRanges(blocks(5), 2);
    ranges.replace(1, 1, [{ from: 5, to: 9 }], 1);
    expect(ranges.indexAt(offset)).toBe(index);
  });

  it("takes every block out and others in", () => {
    const ranges = new BlockRanges(blocks(9), 2);
    ranges.replace(0, 9, [], -43);
    expect(ranges.length).toBe(0);
    ranges.replace(0, 0, [{ from: 0, to: 1 }], 1);
    expect([...ranges]).toEqual([{ from: 0, to: 1 }]);
  });
});
