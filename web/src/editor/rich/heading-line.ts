// A heading of the writing view holds one line, as a heading written in Markdown does.
import type { Transaction } from "prosemirror-state";
import { schema } from "./schema";

const nodes = schema.nodes;

/**
 * The headings between `from` and `to` of `tr`'s document on one line, as a heading is
 * written: each line break in them becomes a space.
 */
export function oneLine(tr: Transaction, from: number, to: number): Transaction {
  const breaks: number[] = [];
  tr.doc.nodesBetween(from, to, (node, pos) => {
    if (node.type !== nodes["heading"]) return true;
    node.forEach((child, offset) => {
      const at = pos + 1 + offset;
      if (child.type === nodes["raw_inline"] && child.attrs["kind"] === "HardBreak") breaks.push(at);
      else if (child.isText) for (const found of (child.text ?? "").matchAll(/\n/g)) breaks.push(at + found.index);
    });
    return false;
  });
  for (const at of breaks.reverse()) tr.replaceWith(at, at + 1, schema.text(" "));
  return tr;
}
