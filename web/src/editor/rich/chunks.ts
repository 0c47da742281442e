// The writing view's chunks: the top-level blocks stand in invisible containers of about
// CHUNK blocks each, so that the editable root has a few hundred children where a long
// document has thousands of blocks. The engine lays the root's children out again after
// every change, and over thousands of them that costs a keystroke several milliseconds.
// To everything else the blocks are the top level: the block map, the walks over blocks
// and the writer's commands look through the chunks.
import {
  baseKeymap,
  chainCommands,
  createParagraphNear,
  deleteSelection,
  joinBackward,
  joinForward,
  liftEmptyBlock,
  newlineInCode,
  pcBaseKeymap,
  selectNodeBackward,
  selectNodeForward,
  splitBlock,
} from "prosemirror-commands";
import type { Node, ResolvedPos } from "prosemirror-model";
import { type Command, EditorState, Plugin, type Transaction } from "prosemirror-state";
import { Mapping } from "prosemirror-transform";
import { schema } from "./schema";

// The blocks a chunk holds at most as built; one grown past twice as many is cut again.
// A layout of a root of a few hundred such chunks costs under a millisecond.
const CHUNK = 64;

const chunkType = schema.nodes["chunk"]!;

/** How many items `a` and `b` share by identity at their starts, and then at their ends. */
export function sharedEnds<T>(a: readonly T[], b: readonly T[]): { head: number; tail: number } {
  const shortest = Math.min(a.length, b.length);
  let head = 0;
  while (head < shortest && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < shortest - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  return { head, tail };
}

// Where the chunks of `count` blocks begin: as few chunks as hold CHUNK each at most, of
// even sizes.
function starts(count: number): number[] {
  const chunks = Math.ceil(count / CHUNK);
  return Array.from({ length: chunks }, (_, index) => Math.round((index * count) / chunks));
}

/** `blocks` in chunks (none for no blocks). */
export function chunked(blocks: readonly Node[]): Node[] {
  const at = starts(blocks.length);
  return at.map((start, index) => chunkType.create(null, blocks.slice(start, at[index + 1] ?? blocks.length)));
}

/** The top-level blocks of `doc` in order. */
export function blocksOf(doc: Node): Node[] {
  return doc.children.flatMap((chunk) => chunk.children);
}

/** Calls `f` with each top-level block of `doc`, its position and its index among the blocks. */
export function eachBlock(doc: Node, f: (block: Node, pos: number, index: number) => void): void {
  let index = 0;
  doc.forEach((chunk, offset) => chunk.forEach((block, inner) => f(block, offset + 1 + inner, index++)));
}

/** The position just before top-level block `index`; the end of the document past the last. */
export function blockStart(doc: Node, index: number): number {
  let pos = 0;
  for (const chunk of doc.children) {
    if (index < chunk.childCount) {
      pos++;
      for (let before = 0; before < index; before++) pos += chunk.child(before).nodeSize;
      return pos;
    }
    index -= chunk.childCount;
    pos += chunk.nodeSize;
  }
  return pos;
}

/** The index of the top-level block that holds `pos`, or of the next one between blocks. */
export function blockIndexAt(doc: Node, pos: number): number {
  const $pos = doc.resolve(pos);
  let index = $pos.depth > 0 ? $pos.index(1) : 0;
  for (let chunk = 0; chunk < $pos.index(0); chunk++) index += doc.child(chunk).childCount;
  return index;
}

/**
 * The document of `blocks` in chunks: the chunks of `before` that hold only blocks left
 * as they were at either end stay, and the blocks between go in new ones.
 */
export function rechunk(before: Node, blocks: readonly Node[]): Node {
  const chunks = before.children;
  const { head, tail } = sharedEnds(blocksOf(before), blocks);
  let first = 0;
  let headBlocks = 0;
  while (first < chunks.length && headBlocks + chunks[first]!.childCount <= head) headBlocks += chunks[first++]!.childCount;
  let last = chunks.length;
  let tailBlocks = 0;
  while (last > first && tailBlocks + chunks[last - 1]!.childCount <= tail) tailBlocks += chunks[--last]!.childCount;
  const middle = chunked(blocks.slice(headBlocks, blocks.length - tailBlocks));
  return before.type.create(null, [...chunks.slice(0, first), ...middle, ...chunks.slice(last)]);
}

/**
 * Cuts each chunk an edit grew past twice CHUNK blocks (Enter after Enter, a long paste) as
 * the build would, in the same transaction: one change of the text, and one undo step.
 */
export const chunkSizes = new Plugin({
  appendTransaction(transactions, before, state) {
    if (!transactions.some((tr) => tr.docChanged)) return null;
    const chunks = state.doc.children;
    const { head, tail } = sharedEnds(before.doc.children, chunks);
    const cuts: number[] = [];
    let offset = chunks.slice(0, head).reduce((sum, chunk) => sum + chunk.nodeSize, 0);
    for (const chunk of chunks.slice(head, chunks.length - tail)) {
      if (chunk.childCount > 2 * CHUNK) {
        let pos = offset + 1;
        let block = 0;
        for (const start of starts(chunk.childCount).slice(1)) {
          while (block < start) pos += chunk.child(block++).nodeSize;
          cuts.push(pos);
        }
      }
      offset += chunk.nodeSize;
    }
    if (cuts.length === 0) return null;
    // From the last cut back, so that each leaves the positions before it as they were.
    const tr = state.tr;
    for (const pos of cuts.reverse()) tr.split(pos);
    return tr;
  },
});

// Whether `$pos` stands at the very start (side -1) or end (side 1) of its chunk.
function atChunkEdge($pos: ResolvedPos, side: -1 | 1): boolean {
  if ($pos.depth === 0) return false;
  return (side < 0 ? $pos.pos - $pos.start(1) : $pos.end(1) - $pos.pos) === $pos.depth - 1;
}

/**
 * `command` as it would act with no chunks: where the selection stands at the edge of its
 * chunk on `side`, it acts on the document with that chunk joined to its neighbour there,
 * so that it reaches the block across the edge rather than the chunk.
 */
function acrossChunks(command: Command, side: -1 | 1): Command {
  return (state, dispatch, view) => {
    const $pos = side < 0 ? state.selection.$from : state.selection.$to;
    if (!atChunkEdge($pos, side) || !state.doc.maybeChild($pos.index(0) + side)) return command(state, dispatch, view);
    const tr = state.tr.join(side < 0 ? $pos.before(1) : $pos.after(1));
    // Without the view, which would draw the joined document to find the caret's line: at
    // a chunk's edge the caret is at its block's edge anyway.
    let made: Transaction | undefined;
    if (!command(EditorState.create({ doc: tr.doc, selection: tr.selection }), (inner) => (made = inner))) return false;
    if (dispatch && made) {
      for (const step of made.steps) tr.step(step);
      tr.setSelection(made.selection.map(tr.doc, new Mapping()));
      dispatch(made.scrolledIntoView ? tr.scrollIntoView() : tr);
    }
    return true;
  };
}

// Enter in an empty block lifts it out of the block that holds it. A top-level block has
// none (its chunk is no block to the writer): splitting the chunk would show nothing.
const liftEmptyNested: Command = (state, dispatch) => state.selection.$from.depth > 2 && liftEmptyBlock(state, dispatch);

// The base keymap's chains of Backspace, Delete and Enter, their steps acting across chunks.
const seamless = new Map<Command | undefined, Command>([
  [pcBaseKeymap["Backspace"], chainCommands(deleteSelection, acrossChunks(chainCommands(joinBackward, selectNodeBackward), -1))],
  [pcBaseKeymap["Delete"], chainCommands(deleteSelection, acrossChunks(chainCommands(joinForward, selectNodeForward), 1))],
  [pcBaseKeymap["Enter"], chainCommands(newlineInCode, createParagraphNear, liftEmptyNested, splitBlock)],
]);

/** The base keymap, its keys acting across chunks as within one. */
export const chunkKeys: Record<string, Command> = Object.fromEntries(
  Object.entries(baseKeymap).map(([key, command]) => [key, seamless.get(command) ?? command]),
);
