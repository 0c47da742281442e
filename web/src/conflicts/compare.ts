// The conflict dialog's comparison, read from the core's unified line difference (the file
// or its last commit against the writer's text): its hunks, each a run of blocks, where a
// changed block holds the lines on each side with the words that differ marked.
import { Text } from "@codemirror/state";
import { difference } from "../editor/changes";
import type { BlockStatus, Marks } from "../history/blocks";

export interface Side {
  text: string;
  /** The words of `text` the other side does not have. */
  marks: Marks;
}

export interface Block {
  status: BlockStatus;
  /** The lines as the file (or the commit) has them; absent for added lines. */
  theirs?: Side;
  /** The lines as the writer has them; absent for removed lines. */
  mine?: Side;
}

export interface Hunk {
  /** The first line of the hunk in the writer's text, from 1. */
  line: number;
  blocks: Block[];
}

const HUNK = /^@@ -\d+(?:,\d+)? \+(\d+)(?:,\d+)? @@/;

/**
 * The hunks of a unified difference. Header lines ("--- ", "+++ ") and the marks of a last
 * line without a line feed ("\ ") are left out; lines before the first hunk are ignored.
 * Each line keeps its line feed but the last of a block.
 */
export function hunksOf(diff: string): Hunk[] {
  const found: Array<{ line: number; runs: Run[] }> = [];
  for (const line of diff.split("\n")) {
    const opening = HUNK.exec(line);
    if (opening) {
      found.push({ line: Number(opening[1]), runs: [] });
      continue;
    }
    const kind = line[0];
    const runs = found[found.length - 1]?.runs;
    if (!runs || (kind !== " " && kind !== "-" && kind !== "+")) continue;
    const last = runs[runs.length - 1];
    if (last?.kind === kind) last.lines.push(line.slice(1));
    else runs.push({ kind, lines: [line.slice(1)] });
  }
  return found.map(({ line, runs }) => ({ line, blocks: blocksOf(runs) }));
}

interface Run {
  kind: " " | "-" | "+";
  lines: string[];
}

// The blocks of one hunk's runs: removed lines followed by added ones are one changed block.
function blocksOf(runs: readonly Run[]): Block[] {
  const blocks: Block[] = [];
  for (let at = 0; at < runs.length; at++) {
    const run = runs[at]!;
    const text = run.lines.join("\n");
    if (run.kind === " ") blocks.push({ status: "same", mine: { text, marks: [] } });
    else if (run.kind === "+") blocks.push({ status: "added", mine: { text, marks: [] } });
    else if (runs[at + 1]?.kind === "+") blocks.push({ status: "changed", ...changedWords(text, runs[++at]!.lines.join("\n")) });
    else blocks.push({ status: "removed", theirs: { text, marks: [] } });
  }
  return blocks;
}

const words = new Intl.Segmenter(undefined, { granularity: "word" });

// The word-like segments of `text` as [from, to) ranges, in order.
function wordRanges(text: string): Array<[number, number]> {
  const out: Array<[number, number]> = [];
  for (const segment of words.segment(text)) {
    if (segment.isWordLike) out.push([segment.index, segment.index + segment.segment.length]);
  }
  return out;
}

// Each range widened to the whole words it touches and trimmed of the spaces at its ends,
// then joined with the next where only spaces lie between them.
function widen(ranges: ReadonlyArray<readonly [number, number]>, text: string): Marks {
  const found = wordRanges(text);
  const joined: Array<[number, number]> = [];
  for (const range of ranges) {
    let [from, to] = range;
    for (const [start, end] of found) {
      // An empty range between two letters of a word (something put in or taken out on
      // the other side) marks the whole word too.
      if (start < from && from < end) from = start;
      if (start < to && to < end) to = end;
    }
    while (from < to && /\s/.test(text[from]!)) from++;
    while (to > from && /\s/.test(text[to - 1]!)) to--;
    if (from === to) continue;
    const last = joined[joined.length - 1];
    if (last && from <= last[1]) last[1] = Math.max(last[1], to);
    else if (last && text.slice(last[1], from).trim() === "") last[1] = to;
    else joined.push([from, to]);
  }
  return joined;
}

/** The two sides of a changed block, each with the words the other does not have marked. */
export function changedWords(theirs: string, mine: string): { theirs: Side; mine: Side } {
  const removed: Array<[number, number]> = [];
  const added: Array<[number, number]> = [];
  difference(Text.of(theirs.split("\n")), Text.of(mine.split("\n"))).iterChanges((fromA, toA, fromB, toB) => {
    removed.push([fromA, toA]);
    added.push([fromB, toB]);
  });
  return { theirs: { text: theirs, marks: widen(removed, theirs) }, mine: { text: mine, marks: widen(added, mine) } };
}
