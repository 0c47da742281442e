import { describe, expect, it } from "vitest";

import { clip, handleAt, isClick, move, pixelSize, resize, span, windowUnder, type Handle, type LocalWindow, type Rect } from "./geometry";

const screen: Rect = { x: 0, y: 0, width: 800, height: 600 };
const region: Rect = { x: 100, y: 100, width: 200, height: 100 };

describe("the region", () => {
  it("spans a drag in any direction", () => {
    const expected = { x: 10, y: 20, width: 30, height: 40 };
    expect(span({ x: 10, y: 20 }, { x: 40, y: 60 })).toEqual(expected);
    expect(span({ x: 40, y: 60 }, { x: 10, y: 20 })).toEqual(expected);
    expect(span({ x: 40, y: 20 }, { x: 10, y: 60 })).toEqual(expected);
  });

  it("stays on the screen", () => {
    expect(clip({ x: -10, y: 550, width: 100, height: 100 }, screen)).toEqual({
      x: 0,
      y: 550,
      width: 90,
      height: 50,
    });
    expect(clip({ x: 900, y: 10, width: 50, height: 50 }, screen).width).toBe(0);
  });

  it("is taken by the handle nearest the press, within reach", () => {
    const cases: [number, number, Handle | undefined][] = [
      [100, 100, "nw"],
      [305, 95, "ne"],
      [200, 100, "n"],
      [300, 150, "e"],
      [300, 205, "se"],
      [200, 200, "s"],
      [100, 200, "sw"],
      [94, 150, "w"],
      [93, 150, undefined], // seven units off
      [200, 150, undefined], // the middle moves the region instead
    ];
    for (const [x, y, handle] of cases) expect(handleAt(region, { x, y }), `${x},${y}`).toBe(handle);
  });

  it("follows a dragged handle and turns over past the opposite edge", () => {
    const cases: [Handle, number, number, Rect][] = [
      ["se", 400, 250, { x: 100, y: 100, width: 300, height: 150 }],
      ["n", 0, 50, { x: 100, y: 50, width: 200, height: 150 }],
      ["e", 50, 0, { x: 50, y: 100, width: 50, height: 100 }], // past the left edge
      ["nw", 350, 260, { x: 300, y: 200, width: 50, height: 60 }],
      ["sw", -40, 700, { x: 0, y: 100, width: 300, height: 500 }], // off the screen
    ];
    for (const [handle, x, y, expected] of cases) expect(resize(region, handle, { x, y }, screen), handle).toEqual(expected);
  });

  it("moves whole and stops at the screen's edges", () => {
    expect(move(region, 50, -20, screen)).toEqual({ ...region, x: 150, y: 80 });
    expect(move(region, 1000, 1000, screen)).toEqual({ ...region, x: 600, y: 500 });
    expect(move(region, -1000, -1000, screen)).toEqual({ ...region, x: 0, y: 0 });
  });

  it("shows its size in the frame's pixels", () => {
    expect(pixelSize({ x: 0, y: 0, width: 200.4, height: 99.6 }, 1)).toEqual({ width: 200, height: 100 });
    expect(pixelSize(region, 2)).toEqual({ width: 400, height: 200 });
  });
});

describe("windows under the pointer", () => {
  const windows: LocalWindow[] = [
    { x: 50, y: 50, width: 100, height: 100, title: "front", app: "a" },
    { x: 0, y: 0, width: 400, height: 300, title: "back", app: "b" },
  ];

  it("are the front-most that holds the point, the right and bottom edges not", () => {
    expect(windowUnder(windows, { x: 60, y: 60 })?.title).toBe("front");
    expect(windowUnder(windows, { x: 150, y: 60 })?.title).toBe("back");
    expect(windowUnder(windows, { x: 10, y: 10 })?.title).toBe("back");
    expect(windowUnder(windows, { x: 400, y: 10 })).toBeUndefined();
  });

  it("are picked by a click, not by a drag", () => {
    expect(isClick({ x: 10, y: 10 }, { x: 12, y: 8 })).toBe(true);
    expect(isClick({ x: 10, y: 10 }, { x: 13, y: 10 })).toBe(false);
  });
});
