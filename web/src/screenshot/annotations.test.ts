import { describe, expect, it } from "vitest";

import { arrowHead, begin, box, extend, isEmpty, mosaicCells, nextMarker, type Annotation, type Tool } from "./annotations";
import { History } from "./history";

const style = { color: "#e53935", width: 3 };

type Shape = Extract<Annotation, { from: unknown }>;

// The shape a drag of a shape tool made.
function shape(a: Annotation): Shape {
  if (!("from" in a)) throw new Error(`not a shape: ${a.kind}`);
  return a;
}

function drag(tool: Tool, points: [number, number][], existing: Annotation[] = [], constrain = false) {
  const [first, ...rest] = points.map(([x, y]) => ({ x, y }));
  let a = begin(tool, first!, style, existing);
  for (const p of rest) a = extend(a, p, constrain);
  return a;
}

describe("the tools", () => {
  it("make shapes from the press to where the drag ends", () => {
    for (const tool of ["rectangle", "ellipse", "mosaic", "arrow", "line"] as const) {
      const a = drag(tool, [
        [10, 10],
        [50, 20],
        [40, 30],
      ]);
      expect(a, tool).toEqual({ kind: tool, from: { x: 10, y: 10 }, to: { x: 40, y: 30 }, style });
    }
  });

  it("keep every point of a pen or highlighter stroke, but not a point twice", () => {
    const a = drag("pen", [
      [0, 0],
      [1, 1],
      [1, 1],
      [2, 3],
    ]);
    expect(a).toHaveProperty("points", [
      { x: 0, y: 0 },
      { x: 1, y: 1 },
      { x: 2, y: 3 },
    ]);
  });

  it("make squares and 45-degree lines with Shift", () => {
    const constrained = (tool: Tool, x: number, y: number) =>
      shape(
        drag(
          tool,
          [
            [10, 10],
            [x, y],
          ],
          [],
          true,
        ),
      );
    expect(box(constrained("rectangle", 50, 20))).toEqual({ x: 10, y: 10, width: 40, height: 40 });
    expect(box(constrained("ellipse", 0, -20))).toEqual({ x: -20, y: -20, width: 30, height: 30 });
    expect(constrained("line", 110, 20).to).toEqual({ x: 110.498756, y: 10 });
    const diagonal = constrained("arrow", 40, 42).to;
    expect(diagonal.x - 10).toBeCloseTo(diagonal.y - 10, 5);
  });

  it("number markers one past the highest, even after one was removed", () => {
    const first = drag("marker", [[5, 5]]) as Extract<Annotation, { kind: "marker" }>;
    expect(drag("marker", [[9, 9]], [first, { ...first, number: 2 }])).toMatchObject({ number: 3 });
    expect(nextMarker([{ ...first, number: 4 }])).toBe(5);
    expect(nextMarker([])).toBe(1);
    // A marker stays where it was put.
    expect(
      drag("marker", [
        [5, 5],
        [80, 80],
      ]),
    ).toEqual({ ...first, number: 1 });
  });

  it("drop what shows nothing when the press ends", () => {
    const cases: [Annotation, boolean][] = [
      [drag("rectangle", [[5, 5]]), true],
      [
        drag("rectangle", [
          [5, 5],
          [9, 5],
        ]),
        true,
      ], // a flat box
      [
        drag("line", [
          [5, 5],
          [9, 5],
        ]),
        false,
      ], // a flat line is a line
      [drag("arrow", [[5, 5]]), true],
      [drag("pen", [[5, 5]]), true],
      [
        drag("highlighter", [
          [5, 5],
          [6, 5],
        ]),
        false,
      ],
      [drag("text", [[5, 5]]), true],
      [{ kind: "text", at: { x: 0, y: 0 }, text: "  ", style }, true],
      [{ kind: "text", at: { x: 0, y: 0 }, text: "note", style }, false],
      [drag("marker", [[5, 5]]), false],
    ];
    for (const [a, empty] of cases) expect(isEmpty(a), JSON.stringify(a)).toBe(empty);
  });
});

describe("shapes for drawing", () => {
  it("point an arrow's head back along the line, symmetric about it", () => {
    const [left, right] = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 3);
    expect(left.x).toBeCloseTo(right.x);
    expect(left.y).toBeCloseTo(-right.y);
    expect(left.x).toBeLessThan(100);
    // A short arrow's head is no longer than the arrow.
    const [back] = arrowHead({ x: 0, y: 0 }, { x: 4, y: 0 }, 10);
    expect(Math.hypot(4 - back.x, back.y)).toBeCloseTo(4);
  });

  it("cover a mosaic with whole cells, cut at its far edges", () => {
    const cells = mosaicCells({ x: 10, y: 20, width: 25, height: 10 }, 10);
    expect(cells).toEqual([
      { x: 10, y: 20, width: 10, height: 10 },
      { x: 20, y: 20, width: 10, height: 10 },
      { x: 30, y: 20, width: 5, height: 10 },
    ]);
  });
});

describe("undo and redo", () => {
  it("step through the changes, and a new change drops what was undone", () => {
    const history = new History<string[]>([]);
    history.push(["a"]);
    history.push(["a", "b"]);
    expect(history.undo()).toBe(true);
    expect(history.present).toEqual(["a"]);
    expect(history.redo()).toBe(true);
    expect(history.present).toEqual(["a", "b"]);
    history.undo();
    history.push(["a", "c"]);
    expect(history.canRedo).toBe(false);
    expect(history.redo()).toBe(false);
    history.undo();
    history.undo();
    expect(history.present).toEqual([]);
    expect(history.undo()).toBe(false);
  });

  it("keep only the newest steps past the limit", () => {
    const history = new History(0, 3);
    for (let i = 1; i <= 5; i++) history.push(i);
    let steps = 0;
    while (history.undo()) steps++;
    expect(steps).toBe(3);
    expect(history.present).toBe(2);
  });
});
