// The block map: the writing view's top-level blocks with their source ranges. A change of
// the document becomes a change of the text for the blocks that changed only: children
// that are the same node as before keep their bytes, and what is written again is trimmed
// against the old text by common prefix and suffix.
import { ChangeSet, Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { difference } from "../changes";
import { build, type Range } from "./build";
import { serializeBlock } from "./serialize";

/**
 * The run of top-level children that differs between `before` and `after`, compared by
 * identity from both ends: [head, oldEnd) of `before` became [head, newEnd) of `after`.
 */
export function changedRun(before: Node, after: Node): { head: number; oldEnd: number; newEnd: number } {
  let head = 0;
  const shortest = Math.min(before.childCount, after.childCount);
  while (head < shortest && before.child(head) === after.child(head)) head++;
  let tail = 0;
  while (tail < shortest - head && before.child(before.childCount - 1 - tail) === after.child(after.childCount - 1 - tail)) tail++;
  return { head, oldEnd: before.childCount - tail, newEnd: after.childCount - tail };
}

export class BlockMap {
  private constructor(
    /** The text the document stands for, as a rope: a keystroke changes it in place of copying it. */
    public text: Text,
    public doc: Node,
    /** The source range of each top-level block; the map moves them as the text changes. */
    public ranges: Range[],
  ) {}

  static of(text: string): BlockMap {
    const { doc, ranges } = build(text);
    return new BlockMap(Text.of(text.split("\n")), doc, ranges);
  }

  /**
   * Takes the view's new document and answers the change of the text it makes: the run of
   * top-level children between the unchanged ends, written again.
   */
  update(doc: Node): ChangeSet {
    const before = this.doc;
    const { head, oldEnd, newEnd } = changedRun(before, doc);
    if (head === oldEnd && head === newEnd) {
      this.doc = doc;
      return ChangeSet.empty(this.text.length);
    }
    // The replaced source: the old run, or the gap where new blocks go in.
    let from: number;
    let to: number;
    let lead = "";
    let trail = "";
    if (head < oldEnd) {
      from = (this.ranges[head] as Range).from;
      to = (this.ranges[oldEnd - 1] as Range).to;
    } else if (head > 0) {
      from = to = (this.ranges[head - 1] as Range).to;
      lead = "\n\n";
    } else {
      from = to = (this.ranges[0] as Range).from;
      trail = "\n\n";
    }
    if (head === newEnd && head < oldEnd) {
      // Blocks removed: their separating blank lines go with them.
      if (oldEnd < before.childCount) to = (this.ranges[oldEnd] as Range).from;
      else if (head > 0) from = (this.ranges[head - 1] as Range).to;
    }
    const written: Range[] = [];
    let insert = lead;
    for (let i = head; i < newEnd; i++) {
      if (i > head) insert += "\n\n";
      const block = serializeBlock(doc.child(i));
      written.push({ from: from + insert.length, to: from + insert.length + block.length });
      insert += block;
    }
    insert += trail;
    // In place: a keystroke near the start of a long document would otherwise copy every
    // range after it (the map alone holds them).
    const shift = insert.length - (to - from);
    this.ranges.splice(head, oldEnd - head, ...written);
    for (let i = head + written.length; i < this.ranges.length; i++) {
      const range = this.ranges[i] as Range;
      range.from += shift;
      range.to += shift;
    }
    if (this.ranges.length === 0) this.ranges = [{ from, to: from }];
    const change = trimmed(this.text, from, to, insert);
    this.text = change.apply(this.text);
    this.doc = doc;
    return change;
  }

  /**
   * Takes a new text (an edit in the source view, a reload): the blocks whose source is
   * unchanged keep their nodes, the rest are built again. Answers the new document.
   */
  retext(text: string): Node {
    const built = build(text);
    const before = this.doc;
    // The old blocks by their source; a block written twice keeps its nodes in order.
    const bySource = new Map<string, Node[]>();
    this.ranges.forEach((old, index) => {
      if (index >= before.childCount) return;
      const source = this.text.sliceString(old.from, old.to);
      bySource.set(source, [...(bySource.get(source) ?? []), before.child(index)]);
    });
    const children: Node[] = [];
    built.doc.forEach((fresh, _offset, index) => {
      const range = built.ranges[index] as Range;
      const kept = bySource.get(text.slice(range.from, range.to))?.shift();
      children.push(kept && kept.type === fresh.type ? kept : fresh);
    });
    this.text = Text.of(text.split("\n"));
    this.ranges = built.ranges;
    this.doc = built.doc.type.create(null, children);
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
