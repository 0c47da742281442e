// Split view's two sides scrolling together: the block at the top of the side the writer
// scrolls is brought to the top of the other, matched by its source range, and as far into
// it as the writer is into this side's. Heights of a block differ between the sides (a
// picture, a table, a formula), so proportions of the whole would drift apart.
import type { EditorView as SourceEditor } from "@codemirror/view";
import { blockIndexAt, blockStart } from "../editor/rich/chunks";
import type { WritingView } from "../editor/rich/view";

/** Whether the sides follow each other now. */
export type FollowReader = () => boolean;

// A block's place on a side: its index among the top-level blocks and how far into it the top is.
interface Place {
  index: number;
  /** From 0 (the block's top) to 1 (its bottom). */
  into: number;
}

/** How long the side moved by the other takes its scroll events for its own, in ms. */
const SETTLE_MS = 150;

const between = (value: number) => Math.min(1, Math.max(0, value));

// The writing side's scrolling box.
const writingBox = (writing: WritingView) => writing.view.dom.closest<HTMLElement>(".kb-writing");

function blockElement(writing: WritingView, index: number): Element | null {
  const shown = writing.view.nodeDOM(blockStart(writing.view.state.doc, index));
  return shown instanceof Element ? shown : null;
}

function writingPlace(writing: WritingView): Place | null {
  const box = writingBox(writing)?.getBoundingClientRect();
  if (!box) return null;
  const view = writing.view;
  const content = view.dom.getBoundingClientRect();
  const found = view.posAtCoords({ left: content.left + content.width / 2, top: Math.max(box.top, content.top) + 1 });
  if (!found) return null;
  const index = blockIndexAt(view.state.doc, found.pos);
  const shown = blockElement(writing, index)?.getBoundingClientRect();
  return { index, into: shown && shown.height > 0 ? between((box.top - shown.top) / shown.height) : 0 };
}

// The offset of a source view's content top in its scrolling box.
const contentOffset = (source: SourceEditor) => source.documentTop - source.scrollDOM.getBoundingClientRect().top + source.scrollDOM.scrollTop;

function sourcePlace(source: SourceEditor, writing: WritingView): Place | null {
  const line = source.lineBlockAtHeight(source.scrollDOM.scrollTop - contentOffset(source));
  const index = writing.map.ranges.indexAt(line.from);
  const range = writing.map.ranges.at(index);
  if (!range) return null;
  const top = source.lineBlockAt(range.from).top;
  const bottom = source.lineBlockAt(Math.max(range.from, range.to - 1)).bottom;
  const scrolled = source.scrollDOM.scrollTop - contentOffset(source);
  return { index, into: bottom > top ? between((scrolled - top) / (bottom - top)) : 0 };
}

function sourceTopOf(source: SourceEditor, writing: WritingView, place: Place): number | null {
  const range = writing.map.ranges.at(place.index);
  if (!range) return null;
  const top = source.lineBlockAt(range.from).top;
  const bottom = source.lineBlockAt(Math.max(range.from, range.to - 1)).bottom;
  return contentOffset(source) + top + place.into * (bottom - top);
}

function writingTopOf(writing: WritingView, place: Place): number | null {
  const box = writingBox(writing);
  const shown = blockElement(writing, place.index)?.getBoundingClientRect();
  if (!box || !shown) return null;
  return box.scrollTop + shown.top - box.getBoundingClientRect().top + place.into * shown.height;
}

/** Links the two sides of one document; answers the unlink. */
export function follow(writing: WritingView, source: SourceEditor, on: FollowReader): () => void {
  const writingScroller = writingBox(writing);
  const sourceScroller = source.scrollDOM;
  if (!writingScroller) return () => undefined;
  // The side last moved by the other, until its scroll events settle: they are no writer's.
  // The source side's heights of lines it has not drawn are estimates, which it corrects as
  // it draws them, moving its scroll: it is brought to the block again the frame after.
  let moved: { element: HTMLElement; until: number } | null = null;
  let frame = 0;
  const set = (element: HTMLElement, top: number | null) => {
    if (top === null) return;
    moved = { element, until: performance.now() + SETTLE_MS };
    if (Math.abs(element.scrollTop - top) >= 1) element.scrollTop = top;
  };
  const align = (from: HTMLElement, again: boolean) => {
    if (from === writingScroller) {
      const place = writingPlace(writing);
      if (place) set(sourceScroller, sourceTopOf(source, writing, place));
    } else {
      const place = sourcePlace(source, writing);
      if (place) set(writingScroller, writingTopOf(writing, place));
    }
    if (again) frame = requestAnimationFrame(() => align(from, false));
  };
  const scrolled = (element: HTMLElement) => () => {
    if (moved?.element === element && performance.now() < moved.until) return;
    moved = null;
    if (!on()) return;
    cancelAnimationFrame(frame);
    frame = requestAnimationFrame(() => align(element, true));
  };
  const fromWriting = scrolled(writingScroller);
  const fromSource = scrolled(sourceScroller);
  writingScroller.addEventListener("scroll", fromWriting, { passive: true });
  sourceScroller.addEventListener("scroll", fromSource, { passive: true });
  return () => {
    cancelAnimationFrame(frame);
    writingScroller.removeEventListener("scroll", fromWriting);
    sourceScroller.removeEventListener("scroll", fromSource);
  };
}
