import { ChangeSet } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { Span } from "../services/requests.gen";
import { joined, mapSpans } from "./spans";

// A text of 20 units whose [5, 10) the assistant wrote at time 1.
const SPAN: Span = { from: 5, to: 10, at: 1 };
const change = (...changes: { from: number; to?: number; insert?: string }[]) => ChangeSet.of(changes, 20, "\n");

describe("a span carried through a change", () => {
  it.each([
    ["typing before it moves it", change({ from: 2, insert: "ab" }), [[7, 12]]],
    ["typing at its start is the writer's", change({ from: 5, insert: "x" }), [[6, 11]]],
    ["typing at its end is the writer's", change({ from: 10, insert: "x" }), [[5, 10]]],
    [
      "typing inside splits it around the writer's text",
      change({ from: 7, insert: "xy" }),
      [
        [5, 7],
        [9, 12],
      ],
    ],
    ["typing after it leaves it", change({ from: 15, insert: "x" }), [[5, 10]]],
    ["deleting before it moves it back", change({ from: 0, to: 2 }), [[3, 8]]],
    ["deleting over its start trims it", change({ from: 3, to: 7 }), [[3, 6]]],
    ["deleting over its end trims it", change({ from: 8, to: 12 }), [[5, 8]]],
    ["deleting inside keeps the rest as one span", change({ from: 6, to: 8 }), [[5, 8]]],
    ["deleting it whole takes it away", change({ from: 4, to: 11 }), []],
    ["deleting exactly it takes it away", change({ from: 5, to: 10 }), []],
    [
      "replacing inside leaves its two ends",
      change({ from: 6, to: 8, insert: "xyz" }),
      [
        [5, 6],
        [9, 11],
      ],
    ],
    ["replacing over its start keeps what follows", change({ from: 2, to: 7, insert: "y" }), [[3, 6]]],
    ["replacing over its end keeps what precedes", change({ from: 8, to: 12, insert: "y" }), [[5, 8]]],
    ["replacing it whole takes it away", change({ from: 5, to: 10, insert: "other" }), []],
    ["two changes at once, before and inside", change({ from: 0, insert: "ab" }, { from: 7, to: 8 }), [[7, 11]]],
  ])("%s", (_name, made, expected) => {
    expect(mapSpans([SPAN], made)).toEqual(expected.map(([from, to]) => ({ from, to, at: 1 })));
  });

  it("keeps spans of two writings apart where the text between them goes", () => {
    const spans = [
      { from: 0, to: 5, at: 1 },
      { from: 7, to: 9, at: 2 },
    ];
    expect(mapSpans(spans, change({ from: 4, to: 8 }))).toEqual([
      { from: 0, to: 4, at: 1 },
      { from: 4, to: 5, at: 2 },
    ]);
  });

  it("makes one span of touching pieces of one writing only", () => {
    expect(
      joined([
        { from: 0, to: 3, at: 1 },
        { from: 3, to: 5, at: 1 },
        { from: 5, to: 8, at: 2 },
        { from: 9, to: 10, at: 2 },
      ]),
    ).toEqual([
      { from: 0, to: 5, at: 1 },
      { from: 5, to: 8, at: 2 },
      { from: 9, to: 10, at: 2 },
    ]);
  });
});
