import { describe, expect, it } from "vitest";
import { LONG_DEFAULTS, longOptions, typedWatermark } from "./long";

describe("the long image's watermark", () => {
  it.each([
    ["kept as typed up to 40 characters", "x".repeat(40), "x".repeat(40)],
    ["cut at 40 characters", "x".repeat(41), "x".repeat(40)],
    ["counted in characters, not UTF-16 units", "😀".repeat(41), "😀".repeat(40)],
    ["trimmed before it is cut, so the spaces at its ends do not count", `   ${"水".repeat(40)}印  `, "水".repeat(40)],
    ["empty when only spaces", "   ", ""],
  ])("is %s", (_, typed, sent) => {
    expect(longOptions({ ...LONG_DEFAULTS, watermark: typed })).toEqual({ ...LONG_DEFAULTS, watermark: sent });
  });

  it("keeps a space typed at its end while it is typed", () => {
    expect(typedWatermark("© Kimbet ")).toBe("© Kimbet ");
    expect(typedWatermark("😀".repeat(45))).toBe("😀".repeat(40));
  });

  it("starts from 3:4 pages 1080 pixels wide at three pixels a point, cut where full, unmarked", () => {
    expect(LONG_DEFAULTS).toEqual({ ratio: "3:4", width: 1080, scale: 3, breaks: "auto", watermark: "", pageNumbers: false });
  });
});
