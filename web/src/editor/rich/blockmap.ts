// The block map: the writing view's top-level blocks with their source ranges. A change of
// the document becomes a change of the text for the blocks that changed only: blocks
// that are the same node as before keep their bytes, and what is written again is trimmed
// against the old text by common prefix and suffix.
import { ChangeSet, Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { difference } from "../changes";
import { type Blocks, build, buildBlocks, buildInSteps, type Built, docOf, type Range } from "./build";
import { blocksOf, chunked, rechunk, sharedEnds } from "./chunks";
import { BlockRanges } from "./ranges";
import { serializeBlock } from "./serialize";

/**
 * The run of top-level blocks that differs between `before` and `after`, compared by
 * identity from both ends: `removed` from index `head` of `before` became `added`.
 */
export function changedRun(before: Node, after: Node): { head: number; removed: Node[]; added: Node[] } {
  // A chunk that is the same node holds the same blocks: only the chunks between those
  // shared at both ends are opened.
  const chunks = sharedEnds(before.children, after.children);
  const inside = (doc: Node) => doc.children.slice(chunks.head, doc.childCount - chunks.tail).flatMap((chunk) => chunk.children);
  const [old, fresh] = [inside(before), inside(after)];
  const blocks = sharedEnds(old, fresh);
  const skipped = before.children.slice(0, chunks.head).reduce((sum, chunk) => sum + chunk.childCount, 0);
  return {
    head: skipped + blocks.head,
    removed: old.slice(blocks.head, old.length - blocks.tail),
    added: fresh.slice(blocks.head, fresh.length - blocks.tail),
  };
}

export class BlockMap {
  private constructor(
    /** The text the document stands for, as a rope: a keystroke changes it in place of copying it. */
    public text: Text,
    public doc: Node,
    /** The source range of each top-level block; the map moves them as the text changes. */
    public ranges: BlockRanges,
  ) {}

  static of(text: string): BlockMap {
    return BlockMap.from(text, build(text));
  }

  /** The map of `text` built in steps, awaiting `pause` between them (see `buildInSteps`). */
  static async inSteps(text: string, pause: () => Promise<void>): Promise<BlockMap> {
    return BlockMap.from(text, await buildInSteps(text, pause));
  }

  /** The map of `text` whose blocks are `blocks` (as `buildBlocks` has them). */
  static ofBlocks(text: string, blocks: Blocks): BlockMap {
    return BlockMap.from(text, docOf(blocks));
  }

  private static from(text: string, { doc, ranges }: Built): BlockMap {
    return new BlockMap(Text.of(text.split("\n")), doc, new BlockRanges(ranges));
  }

  /**
   * Takes the view's new document and answers the change of the text it makes: the run of
   * top-level blocks between the unchanged ends, written again. The blank lines between
   * blocks come from the map, whatever chunks the blocks stand in.
   */
  update(doc: Node): ChangeSet {
    const { head, removed, added } = changedRun(this.doc, doc);
    const [oldEnd, newEnd] = [head + removed.length, head + added.length];
    if (head === oldEnd && head === newEnd) {
      this.doc = doc;
      return ChangeSet.empty(this.text.length);
    }
    // The replaced source: the old run, or the gap where new blocks go in.
    let from: number;
    let to: number;
    let lead = "";
    let trail = "";
    const range = (index: number) => this.ranges.at(index) as Range;
    if (head < oldEnd) {
      from = range(head).from;
      to = range(oldEnd - 1).to;
    } else if (head > 0) {
      from = to = range(head - 1).to;
      lead = "\n\n";
    } else {
      from = to = range(0).from;
      trail = "\n\n";
    }
    if (head === newEnd && head < oldEnd) {
      // Blocks removed: their separating blank lines go with them.
      if (oldEnd < this.ranges.length) to = range(oldEnd).from;
      else if (head > 0) from = range(head - 1).to;
    }
    const written: Range[] = [];
    let insert = lead;
    for (const [i, node] of added.entries()) {
      if (i > 0) insert += "\n\n";
      const block = serializeBlock(node);
      written.push({ from: from + insert.length, to: from + insert.length + block.length });
      insert += block;
    }
    insert += trail;
    this.ranges.replace(head, oldEnd - head, written, insert.length - (to - from));
    if (this.ranges.length === 0) this.ranges = new BlockRanges([{ from, to: from }]);
    const change = trimmed(this.text, from, to, insert);
    this.text = change.apply(this.text);
    this.doc = doc;
    return change;
  }

  /**
   * Takes the text that follows the map's, built on its own (see opening.ts): its blocks go
   * after the map's in new chunks, and nothing is written. A text of blank lines only adds
   * none. Answers the new document.
   */
  join(rest: string, built: Blocks): Node {
    const shift = this.text.length;
    this.text = this.text.append(Text.of(rest.split("\n")));
    if (!/\S/.test(rest)) return this.doc;
    const ranges = built.ranges.map((range) => ({ from: range.from + shift, to: range.to + shift }));
    this.ranges.replace(this.ranges.length, 0, ranges, 0);
    this.doc = this.doc.type.create(null, [...this.doc.children, ...chunked(built.blocks)]);
    return this.doc;
  }

  /**
   * Takes a new text (an edit in the source view, a reload): the blocks whose source is
   * unchanged keep their nodes, the rest are built again. Answers the new document.
   */
  retext(text: string): Node {
    const built = buildBlocks(text);
    // The old blocks by their source; a block written twice keeps its nodes in order.
    const bySource = new Map<string, Node[]>();
    blocksOf(this.doc).forEach((block, index) => {
      const old = this.ranges.at(index) as Range;
      const source = this.text.sliceString(old.from, old.to);
      bySource.set(source, [...(bySource.get(source) ?? []), block]);
    });
    const blocks = built.blocks.map((fresh, index) => {
      const range = built.ranges[index] as Range;
      const kept = bySource.get(text.slice(range.from, range.to))?.shift();
      return kept && kept.type === fresh.type ? kept : fresh;
    });
    this.text = Text.of(text.split("\n"));
    this.ranges = new BlockRanges(built.ranges);
    this.doc = rechunk(this.doc, blocks);
    return this.doc;
  }
}

// The change from `text` to it with [from, to) replaced, cut down to what differs.
function trimmed(text: Text, from: number, to: number, insert: string): ChangeSet {
  const inner = difference(Text.of(text.sliceString(from, to).split("\n")), Text.of(insert.split("\n")));
  const changes: Array<{ from: number; to: number; insert: string }> = [];
  inner.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    changes.push({ from: fromA + from, to: toA + from, insert: inserted.toString() });
  });
  return ChangeSet.of(changes, text.length, "\n");
}
