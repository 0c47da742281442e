import { describe, expect, it } from "vitest";
import { paletteOf, piecesOf } from "./pieces";

describe("the window's colours", () => {
  it("go to the page under its names, and those the window does not set stay out", () => {
    const values: Record<string, string> = { "--kb-text": " #202020", "--kb-bg": "#fafafa", "--kb-accent": "rgb(1, 2, 3)" };
    expect(paletteOf({ getPropertyValue: (name) => values[name] ?? "" })).toEqual({ ink: "#202020", surface: "#fafafa", "prose-link": "rgb(1, 2, 3)" });
  });
});

describe("a page's pieces", () => {
  const look = { lang: "ko", alerts: { tip: "팁" }, notes: "주", palette: {} };
  const text = "```js\nlet a = 1;\n```\n\n$x^2$\n";

  it.each([
    [false, 1, 1, true],
    [true, 0, 0, false],
  ])("with diagrams only %s: %i coloured blocks, %i formulas, a formula style %s", async (diagramsOnly, blocks, formulas, styled) => {
    const pieces = await piecesOf(text, look, "svg", diagramsOnly);
    expect([pieces.highlight.length, pieces.math.length, pieces.mathStyle !== ""]).toEqual([blocks, formulas, styled]);
    expect(pieces).toMatchObject(look);
  });
});
