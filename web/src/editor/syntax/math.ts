// Formulas: "$...$" inline and "$$...$$" display, and "\(...\)" inline; a paragraph of
// "\[", lines of TeX and "\]" is display math too, which the writing view reads itself.
import type { InlineContext, MarkdownConfig } from "@lezer/markdown";

const DOLLAR = 36;
const BACKSLASH = 92;
const OPEN_PAREN = 40;
const CLOSE_PAREN = 41;

const space = (code: number) => code === 32 || code === 9 || code === 10 || code === 13 || Number.isNaN(code) || code < 0;

// The end of the closing run of `size` dollars for the run at `pos`, or -1.
function dollars(cx: InlineContext, pos: number, size: 1 | 2): number {
  const from = pos + size;
  if (size === 1 && (cx.char(from) === DOLLAR || space(cx.char(from)))) return -1;
  for (let at = from + 1; at < cx.end; at++) {
    const code = cx.char(at);
    if (code === BACKSLASH) {
      at++;
      continue;
    }
    if (code !== DOLLAR) continue;
    if (size === 2) return cx.char(at + 1) === DOLLAR ? at + 2 : -1;
    // One dollar closes when no space stands before it and no dollar follows.
    if (space(cx.char(at - 1)) || cx.char(at + 1) === DOLLAR) return -1;
    return at + 1;
  }
  return -1;
}

// Where a search for "\)" last failed in a block: an opener before that point finds no
// closer either, so a line of openers costs one scan, not one per opener.
const noCloserBefore = new WeakMap<InlineContext, number>();

export const math: MarkdownConfig = {
  defineNodes: [{ name: "InlineMath" }, { name: "DisplayMath" }, { name: "MathMark" }],
  parseInline: [
    {
      name: "Math",
      before: "Escape",
      parse(cx, next, pos) {
        if (next === DOLLAR) {
          const size = cx.char(pos + 1) === DOLLAR ? 2 : 1;
          const end = dollars(cx, pos, size);
          if (end < 0 || end - pos <= 2 * size) return -1;
          const name = size === 2 ? "DisplayMath" : "InlineMath";
          return cx.addElement(cx.elt(name, pos, end, [cx.elt("MathMark", pos, pos + size), cx.elt("MathMark", end - size, end)]));
        }
        if (next !== BACKSLASH || cx.char(pos + 1) !== OPEN_PAREN) return -1;
        if (pos < (noCloserBefore.get(cx) ?? -1)) return -1;
        // "\(" up to "\)" on the same line, the TeX between neither empty nor padded.
        for (let at = pos + 2; at < cx.end; at++) {
          const code = cx.char(at);
          if (code === 10) {
            noCloserBefore.set(cx, at);
            return -1;
          }
          if (code !== BACKSLASH) continue;
          if (cx.char(at + 1) !== CLOSE_PAREN) {
            at++;
            continue;
          }
          const tex = cx.slice(pos + 2, at);
          if (!tex || tex.trim() !== tex) return -1;
          return cx.addElement(cx.elt("InlineMath", pos, at + 2, [cx.elt("MathMark", pos, pos + 2), cx.elt("MathMark", at, at + 2)]));
        }
        noCloserBefore.set(cx, cx.end);
        return -1;
      },
    },
  ],
};
