// The source ranges of the writing view's top-level blocks, in order. An edit moves every
// range after it, and a long text has a hundred thousand of them: moving each one at every
// keystroke cost about 2 ms a key on 10 MiB. So the ranges stand in groups, each with a shift of
// its own: an edit moves the ranges of its own group one by one and the later groups by
// their shift.
import type { Range } from "./build";

// The ranges of a group as built. A group an edit emptied or grew past twice as many, and
// the groups an edit spanned, are cut again to it.
const GROUP = 256;

interface Group {
  /** Added to every range of the group. */
  shift: number;
  ranges: Range[];
}

export class BlockRanges implements Iterable<Range> {
  private groups: Group[];
  /** The index of each group's first range. */
  private starts: number[] = [];
  private count: number;

  /** `ranges` in order; `group` is the size of a group as built. */
  constructor(
    ranges: readonly Range[],
    private readonly group = GROUP,
  ) {
    this.groups = grouped(ranges, group);
    this.count = ranges.length;
    this.index();
  }

  get length(): number {
    return this.count;
  }

  /** The range of block `index`; undefined outside the blocks. */
  at(index: number): Range | undefined {
    if (index < 0 || index >= this.count) return undefined;
    const g = this.groupOf(index);
    const group = this.groups[g] as Group;
    const range = group.ranges[index - (this.starts[g] as number)] as Range;
    return { from: range.from + group.shift, to: range.to + group.shift };
  }

  /** The index of the first range that ends after `offset`; -1 when none does. */
  indexAt(offset: number): number {
    // The groups in order of their ends, then the ranges of the one found.
    let low = 0;
    let high = this.groups.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      const group = this.groups[middle] as Group;
      if ((group.ranges[group.ranges.length - 1] as Range).to + group.shift > offset) high = middle;
      else low = middle + 1;
    }
    const group = this.groups[low];
    if (!group) return -1;
    const inside = group.ranges.findIndex((range) => offset < range.to + group.shift);
    return (this.starts[low] as number) + inside;
  }

  /**
   * Puts `written` (whole offsets) in place of the `removed` ranges from index `head`, and
   * moves every range after them by `shift`.
   */
  replace(head: number, removed: number, written: readonly Range[], shift: number): void {
    // The groups the replaced run touches, or the one it goes in at its end.
    const first = this.count === 0 ? 0 : this.groupOf(Math.min(head, this.count - 1));
    const last = removed > 0 ? this.groupOf(head + removed - 1) : first;
    const offset = head - (this.starts[first] ?? 0);
    const group = this.groups[first];
    let fresh: Group[];
    if (group && first === last) {
      // In place: a keystroke changes one range of one group.
      const inside = written.map((range) => ({ from: range.from - group.shift, to: range.to - group.shift }));
      group.ranges.splice(offset, removed, ...inside);
      moveFrom(group.ranges, offset + written.length, shift);
      const size = group.ranges.length;
      fresh = size > 0 && size <= 2 * this.group ? [group] : grouped(whole([group]), this.group);
    } else {
      const ranges = whole(this.groups.slice(first, last + 1));
      ranges.splice(offset, removed, ...written);
      moveFrom(ranges, offset + written.length, shift);
      fresh = grouped(ranges, this.group);
    }
    for (const later of this.groups.slice(last + 1)) later.shift += shift;
    this.groups.splice(first, this.groups.length === 0 ? 0 : last + 1 - first, ...fresh);
    this.count += written.length - removed;
    this.index();
  }

  *[Symbol.iterator](): Iterator<Range> {
    for (const group of this.groups) {
      for (const range of group.ranges) yield { from: range.from + group.shift, to: range.to + group.shift };
    }
  }

  // The group that holds range `index`.
  private groupOf(index: number): number {
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if ((this.starts[middle] as number) <= index) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  private index(): void {
    this.starts = [];
    let at = 0;
    for (const group of this.groups) {
      this.starts.push(at);
      at += group.ranges.length;
    }
  }
}

// The ranges of `groups` in order, their shifts added, as new ranges.
function whole(groups: readonly Group[]): Range[] {
  return groups.flatMap((group) => group.ranges.map((range) => ({ from: range.from + group.shift, to: range.to + group.shift })));
}

// Moves `ranges` from index `start` on by `shift`.
function moveFrom(ranges: Range[], start: number, shift: number): void {
  for (let at = start; at < ranges.length; at++) {
    const range = ranges[at] as Range;
    range.from += shift;
    range.to += shift;
  }
}

// `ranges` in groups of `size` with no shift, copied.
function grouped(ranges: readonly Range[], size: number): Group[] {
  const groups: Group[] = [];
  for (let at = 0; at < ranges.length; at += size) {
    groups.push({ shift: 0, ranges: ranges.slice(at, at + size).map((range) => ({ ...range })) });
  }
  return groups;
}
