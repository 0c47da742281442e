import { describe, expect, it } from "vitest";
import type { Chunk } from "../services/replies";
import { BrokenLoad, loadText } from "./load";

const chunk = (from: number, text: string, total: number, revision = 4): Chunk => ({
  from,
  to: from + text.length,
  revision,
  startLine: 1,
  text,
  total,
});

describe("loadText", () => {
  it("asks 262,144 units at a time and joins the chunks", async () => {
    const asked: Array<[number, number]> = [];
    const whole = "x".repeat(262_144) + "tail";
    const loaded = await loadText(async (from, length) => {
      asked.push([from, length]);
      return chunk(from, whole.slice(from, from + length), whole.length);
    });
    expect(asked).toEqual([
      [0, 262_144],
      [262_144, 262_144],
    ]);
    expect(loaded).toEqual({ text: whole, revision: 4 });
  });

  it("loads an empty text in one call", async () => {
    expect(await loadText(async () => chunk(0, "", 0))).toEqual({ text: "", revision: 4 });
  });

  it.each([
    ["a chunk short of the total", [chunk(0, "ab", 5), chunk(2, "", 5)]],
    ["a chunk out of place", [chunk(0, "ab", 4), chunk(3, "d", 4)]],
    ["a text shorter than its range", [{ ...chunk(0, "ab", 2), to: 3 }]],
    ["a revision that changes", [chunk(0, "ab", 4), chunk(2, "cd", 4, 5)]],
    ["a range past the total", [chunk(0, "abc", 2)]],
    ["no chunk at all", [null]],
    ["a chunk without its text", [{ ...chunk(0, "ab", 2), text: undefined }]],
    ["a chunk whose numbers are texts", [{ ...chunk(0, "ab", 2), from: "0" }]],
    ["a chunk of a negative total", [{ ...chunk(0, "", 0), total: -1 }]],
  ])("refuses %s rather than hang or show half a text", async (_name, chunks) => {
    let call = 0;
    await expect(loadText(async () => chunks[call++] as unknown as Chunk)).rejects.toBeInstanceOf(BrokenLoad);
  });
});
