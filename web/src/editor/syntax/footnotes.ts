// Footnotes: references "[^label]" in text, and definitions "[^label]: " that hold the
// blocks indented under them, as the core's document model reads them.
import type { BlockContext, Line, MarkdownConfig } from "@lezer/markdown";

const DEFINITION = /^\[\^([^\]\s]+)\]:[ \t]?/;
const BRACKET = 91;
const CARET = 94;
const CLOSE = 93;

export const footnotes: MarkdownConfig = {
  defineNodes: [{ name: "FootnoteDefinition", block: true, composite: continues }, { name: "FootnoteLabel" }, { name: "FootnoteReference" }],
  parseBlock: [
    {
      name: "FootnoteDefinition",
      before: "LinkReference",
      parse(cx: BlockContext, line: Line) {
        if (line.indent >= line.baseIndent + 4) return false;
        const match = DEFINITION.exec(line.text.slice(line.pos));
        if (!match) return false;
        const start = cx.lineStart + line.pos;
        cx.startComposite("FootnoteDefinition", line.pos, 4);
        cx.addElement(cx.elt("FootnoteLabel", start, start + match[0].length));
        line.moveBase(line.pos + match[0].length);
        return null;
      },
      // A definition ends the paragraph before it, so notes written on the lines one after
      // another stay notes of their own.
      endLeaf: (_cx: BlockContext, line: Line) => line.indent < line.baseIndent + 4 && DEFINITION.test(line.text.slice(line.pos)),
    },
  ],
  parseInline: [
    {
      name: "FootnoteReference",
      before: "Link",
      parse(cx, next, pos) {
        if (next !== BRACKET || cx.char(pos + 1) !== CARET) return -1;
        let end = pos + 2;
        // A label holds no white space and no bracket.
        while (end < cx.end && cx.char(end) !== CLOSE && cx.char(end) !== BRACKET && !/\s/.test(String.fromCharCode(cx.char(end)))) end++;
        if (end === pos + 2 || cx.char(end) !== CLOSE) return -1;
        // A definition's own label is its block's markup, not a reference.
        if (cx.char(end + 1) === 58 && pos === cx.offset) return -1;
        return cx.addElement(cx.elt("FootnoteReference", pos, end + 1));
      },
    },
  ],
};

// A definition goes on over blank lines and lines indented under it.
function continues(_cx: BlockContext, line: Line, value: number): boolean {
  if (line.indent < line.baseIndent + value && line.next > -1) return false;
  line.moveBaseColumn(line.baseIndent + value);
  return true;
}
