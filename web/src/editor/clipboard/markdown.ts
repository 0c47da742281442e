// Between the writing view's slices and Markdown text: what a copy puts on the clipboard as
// text, and what a paste of Markdown puts in. Both go through the view's own serialiser and
// build, so a copied section pasted elsewhere reads as it did.
import { Fragment, type Node, type ResolvedPos, Slice } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import { markerNumber } from "../list-markers";
import { build } from "../rich/build";
import { blocksOf } from "../rich/chunks";
import { schema } from "../rich/schema";
import { inline, serializeBlock } from "../rich/serialize";

const nodes = schema.nodes;

// A table of `rows`, its alignment row written afresh for the first row's cells.
function tableOf(rows: Fragment): Node {
  const columns = rows.firstChild?.childCount ?? 1;
  return nodes["table"]!.create({ delimiter: `\n|${" --- |".repeat(columns)}` }, rows);
}

// The top-level blocks a slice's content stands for, whatever node it was cut from.
function blocksIn(content: Fragment): readonly Node[] {
  const first = content.firstChild!;
  switch (first.type) {
    case nodes["chunk"]:
      return content.content.flatMap((chunk) => chunk.children);
    case nodes["list_item"]: {
      const list = markerNumber(first.attrs["marker"] as string) === null ? "bullet_list" : "ordered_list";
      return [nodes[list]!.create(null, content)];
    }
    case nodes["table_row"]:
      return [tableOf(content)];
    case nodes["table_cell"]: {
      // Cells out of the middle of a row: the first of them opens the row.
      const cells: Node[] = [];
      content.forEach((cell, _offset, index) => cells.push(cell.type.create({ ...cell.attrs, open: index > 0 ? " | " : "| " }, cell.content)));
      return [tableOf(Fragment.from(nodes["table_row"]!.create({ before: "\n", close: " |" }, cells)))];
    }
    default:
      return content.content;
  }
}

// The content of a slice without the ancestors it is cut from: a single node open at both
// ends is a place the selection is in, not a block it took, unless it is a table holding
// several rows (whose alignment stays with them).
function innermost(slice: Slice): Fragment {
  let { content, openStart, openEnd } = slice;
  for (let node = content.firstChild; content.childCount === 1 && node && !node.isInline && openStart > 0 && openEnd > 0; node = content.firstChild) {
    if (node.type === nodes["table"] && node.childCount > 1) break;
    [content, openStart, openEnd] = [node.content, openStart - 1, openEnd - 1];
  }
  return content;
}

/**
 * The Markdown of a slice of the writing view's document: inline content as the text of a
 * paragraph, blocks as the view writes them, a blank line between two.
 */
export function sliceMarkdown(slice: Slice): string {
  const content = innermost(slice);
  if (!content.firstChild) return "";
  if (content.firstChild.isInline) return inline(nodes["paragraph"]!.create(null, content));
  // A paragraph cut out of its place keeps none of the line prefixes it had there.
  const plain = (block: Node) => (block.type === nodes["paragraph"] ? nodes["paragraph"]!.create(null, block.content) : block);
  return blocksIn(content)
    .map((block) => serializeBlock(plain(block)))
    .join("\n\n");
}

const isList = (node: Node | undefined) => node?.type === nodes["bullet_list"] || node?.type === nodes["ordered_list"];

/**
 * What a paste of Markdown `text` at `$at` puts in: its blocks as the view builds them. A
 * paragraph at either end joins the text at the caret; a lone list pasted into a list item
 * joins that list, its items beside the item.
 */
export function markdownSlice(text: string, $at: ResolvedPos): Slice {
  if (text === "") return Slice.empty;
  const blocks = blocksOf(build(text).doc);
  const fragment = Fragment.from(blocks);
  const intoItem = $at.depth >= 1 && $at.node(-1).type === nodes["list_item"];
  if (intoItem && blocks.length === 1 && isList(blocks[0])) return Slice.maxOpen(fragment);
  const open = (block: Node | undefined) => (block?.type === nodes["paragraph"] ? 1 : 0);
  return new Slice(fragment, open(blocks[0]), open(blocks[blocks.length - 1]));
}

/**
 * Puts `slice` in place of the selection of `tr`; an empty paragraph at the caret gives way
 * to blocks that do not join it, leaving no empty line behind them.
 */
export function insertSlice(tr: Transaction, slice: Slice): Transaction {
  const { $from, empty } = tr.selection;
  const block = $from.parent;
  if (empty && slice.openStart === 0 && block.type === nodes["paragraph"] && block.content.size === 0 && $from.depth > 1) {
    return tr.replaceRange($from.before(), $from.after(), slice);
  }
  return tr.replaceSelection(slice);
}
