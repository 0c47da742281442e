// Highlights: "==text==", a run of exactly two "=" on each side; a run with white space on
// both sides is no mark.
import type { MarkdownConfig } from "@lezer/markdown";

const EQUALS = 61;
const HighlightDelimiter = { resolve: "Highlight", mark: "HighlightMark" };

const space = (text: string) => text === "" || /\s/u.test(text);

export const highlight: MarkdownConfig = {
  defineNodes: [{ name: "Highlight" }, { name: "HighlightMark" }],
  parseInline: [
    {
      name: "Highlight",
      parse(cx, next, pos) {
        if (next !== EQUALS || cx.char(pos + 1) !== EQUALS || cx.char(pos + 2) === EQUALS || cx.char(pos - 1) === EQUALS) return -1;
        const before = space(cx.slice(pos - 1, pos));
        const after = space(cx.slice(pos + 2, pos + 3));
        if (before && after) return -1;
        return cx.addDelimiter(HighlightDelimiter, pos, pos + 2, !after, !before);
      },
      after: "Emphasis",
    },
  ],
};
