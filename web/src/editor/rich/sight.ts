// The chunks out of sight. The engine's work on each key grows with the whole text of the
// editable element, and showing a document lays all of it out: a plain editable element
// of 14,000 paragraphs took 40 to 60 ms a key where one of 100 took 9. So the chunks far
// from the lines in sight and from the selection are drawn as empty boxes of about their
// height, and drawn in full once they come near the view's box. The document keeps every
// block: only their drawing waits.
import type { Node } from "prosemirror-model";
import { type Command, type EditorState, Plugin, PluginKey, Selection, TextSelection } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView, type NodeView } from "prosemirror-view";

// How far past the view's box chunks are drawn: a box's height above and below, so that
// scrolling and paging reach drawn text before the box does.
const MARGIN = "100% 0px";
// The chunks drawn before the view has seen where it stands: a text opens at its start.
const FIRST = 3;
// The weight of a block beside its characters, and the height of a unit of weight before
// any chunk has been measured: about a line of text in the view's type each.
const BLOCK_WEIGHT = 80;
const FIRST_RATIO = 0.35;

// The mark of a chunk drawn in full; the others, unmarked, are boxes. The drawn ones are
// few, and the view looks through the marks at the document's top for each chunk it draws.
const DRAWN = { drawn: true };

interface Sight {
  /** Positions inside the chunks last seen near the view's box; null before it looked. */
  near: readonly number[] | null;
  /** The indexes of the first and last chunks the selection touches. */
  selected: readonly [number, number];
  /** The indexes of the chunks drawn in full. */
  shown: ReadonlySet<number>;
  /** Those chunks as node decorations. */
  marks: DecorationSet;
}

const key = new PluginKey<Sight>("kimbet:sight");

const chunkIndex = (doc: Node, pos: number) => Math.min(doc.resolve(pos).index(0), doc.childCount - 1);

function selectedChunks(doc: Node, selection: Selection): [number, number] {
  return [chunkIndex(doc, selection.from), chunkIndex(doc, selection.to)];
}

/** The indexes of the chunks drawn in full: those near the box, and those at the selection's ends with their neighbours. */
function drawn(doc: Node, near: readonly number[] | null, [first, last]: readonly [number, number]): Set<number> {
  const shown = new Set([first - 1, first, first + 1, last - 1, last, last + 1]);
  if (near === null) for (let index = 0; index < FIRST; index++) shown.add(index);
  else for (const pos of near) shown.add(chunkIndex(doc, pos));
  return shown;
}

function marksOf(doc: Node, shown: ReadonlySet<number>): DecorationSet {
  const marks: Decoration[] = [];
  doc.forEach((chunk, offset, index) => {
    if (shown.has(index)) marks.push(Decoration.node(offset, offset + chunk.nodeSize, {}, DRAWN));
  });
  return DecorationSet.create(doc, marks);
}

function sightOf(state: EditorState, near: readonly number[] | null): Sight {
  const selected = selectedChunks(state.doc, state.selection);
  const shown = drawn(state.doc, near, selected);
  return { near, selected, shown, marks: marksOf(state.doc, shown) };
}

/**
 * The indexes of the chunks `state` draws in full, the same set while they stay the same;
 * null for a state that draws every chunk.
 */
export function drawnChunks(state: EditorState): ReadonlySet<number> | null {
  return key.getState(state)?.shown ?? null;
}

const sameEnds = (a: readonly [number, number], b: readonly [number, number]) => a[0] === b[0] && a[1] === b[1];

/**
 * What one view sees of its chunks: an observer of their elements within a margin of the
 * view's scrolling box, and the heights of the chunks it has drawn.
 */
class Watcher {
  private readonly observer: IntersectionObserver | null;
  private readonly root: HTMLElement | null;
  private readonly views = new Map<Element, ChunkView>();
  private readonly near = new Set<Element>();
  private readonly heights = new WeakMap<Node, number>();
  private measured = { height: 0, weight: 0 };

  constructor(private readonly view: EditorView) {
    this.root = scroller(view.dom);
    this.observer =
      typeof IntersectionObserver === "undefined" ? null : new IntersectionObserver((entries) => this.seen(entries), { root: this.root, rootMargin: MARGIN });
  }

  watch(chunk: ChunkView): void {
    this.views.set(chunk.dom, chunk);
    this.observer?.observe(chunk.dom);
  }

  unwatch(chunk: ChunkView): void {
    this.views.delete(chunk.dom);
    this.near.delete(chunk.dom);
    this.observer?.unobserve(chunk.dom);
  }

  /** About the height `chunk` takes drawn: as last measured, else by its length. */
  height(chunk: Node): number {
    const known = this.heights.get(chunk);
    if (known !== undefined) return known;
    const ratio = this.measured.weight > 0 ? this.measured.height / this.measured.weight : FIRST_RATIO;
    return Math.round((chunk.content.size + BLOCK_WEIGHT * chunk.childCount) * ratio);
  }

  disconnect(): void {
    this.observer?.disconnect();
  }

  private seen(entries: readonly IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      const chunk = this.views.get(entry.target);
      if (!chunk) continue;
      if (entry.isIntersecting) this.near.add(entry.target);
      else this.near.delete(entry.target);
      if (!chunk.boxed) this.measure(chunk.node, entry.boundingClientRect.height);
    }
    const state = this.view.state;
    const sight = key.getState(state);
    if (!sight) return;
    const near = [...this.near].flatMap((element) => {
      const pos = this.views.get(element)?.pos();
      return pos === undefined ? [] : [pos + 1];
    });
    const before = sight.shown;
    const after = drawn(state.doc, near, sight.selected);
    if (before.size === after.size && [...after].every((index) => before.has(index))) return;
    this.keepPlace(() => this.view.dispatch(state.tr.setMeta(key, near)));
  }

  private measure(chunk: Node, height: number): void {
    if (height <= 0 || this.heights.get(chunk) === height) return;
    this.heights.set(chunk, height);
    this.measured.height += height;
    this.measured.weight += chunk.content.size + BLOCK_WEIGHT * chunk.childCount;
  }

  // Runs `redraw` with the chunk at the top of the box kept where it stands on the screen,
  // as the boxes above it take the heights of their text.
  private keepPlace(redraw: () => void): void {
    const top = this.root?.getBoundingClientRect().top ?? 0;
    let anchor: { pos: number; top: number } | null = null;
    for (const element of this.near) {
      const rect = element.getBoundingClientRect();
      const pos = this.views.get(element)?.pos();
      if (pos !== undefined && rect.bottom > top && (anchor === null || rect.top < anchor.top)) anchor = { pos, top: rect.top };
    }
    redraw();
    if (!anchor || !this.root) return;
    const moved = (this.view.nodeDOM(anchor.pos) as HTMLElement | null)?.getBoundingClientRect().top;
    if (moved !== undefined && moved !== anchor.top) this.root.scrollTop += moved - anchor.top;
  }
}

// The nearest ancestor of `element` that scrolls, null for the window.
function scroller(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(at).overflowY)) return at;
  }
  return null;
}

const watchers = new WeakMap<EditorView, Watcher>();

function watcherOf(view: EditorView): Watcher {
  let watcher = watchers.get(view);
  if (!watcher) watchers.set(view, (watcher = new Watcher(view)));
  return watcher;
}

/** A chunk's element: its blocks drawn in it, or, boxed, nothing of a height near theirs. */
class ChunkView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement | undefined;
  readonly boxed: boolean;

  constructor(
    public node: Node,
    decorations: readonly Decoration[],
    private readonly watcher: Watcher,
    readonly pos: () => number | undefined,
  ) {
    this.boxed = isBoxed(decorations);
    this.dom = document.createElement("div");
    this.dom.className = "kb-chunk";
    if (this.boxed) {
      this.dom.style.height = `${watcher.height(node)}px`;
      this.dom.setAttribute("aria-hidden", "true");
    } else this.contentDOM = this.dom;
    watcher.watch(this);
  }

  update(node: Node, decorations: readonly Decoration[]): boolean {
    if (isBoxed(decorations) !== this.boxed) return false;
    if (this.boxed && node !== this.node) this.dom.style.height = `${this.watcher.height(node)}px`;
    this.node = node;
    return true;
  }

  destroy(): void {
    this.watcher.unwatch(this);
  }
}

const isBoxed = (decorations: readonly Decoration[]) => !decorations.some((decoration) => decoration.spec === DRAWN);

/** Draws only the chunks near the view's box and the selection; the others as boxes. */
export const sight = new Plugin<Sight>({
  key,
  state: {
    init: (_, state) => sightOf(state, null),
    apply: (tr, sight, _before, state) => {
      const seen = tr.getMeta(key) as readonly number[] | undefined;
      if (seen) return sightOf(state, seen);
      const near = sight.near && tr.docChanged ? sight.near.map((pos) => tr.mapping.map(pos)) : sight.near;
      const selected = selectedChunks(state.doc, state.selection);
      const sameChunks = !tr.docChanged || tr.before.childCount === state.doc.childCount;
      if (sameChunks && sameEnds(selected, sight.selected)) {
        if (!tr.docChanged) return sight;
        // A drawn chunk replaced whole (all selected and deleted) loses its mark in the mapping.
        const marks = sight.marks.map(tr.mapping, tr.doc);
        if (marks.find().length === sight.marks.find().length) return { ...sight, near, marks };
      }
      return sightOf(state, near);
    },
  },
  props: {
    decorations: (state) => key.getState(state)?.marks,
    nodeViews: {
      chunk: (node, view, getPos, decorations) => new ChunkView(node, decorations, watcherOf(view), getPos),
    },
  },
  view: (view) => {
    const watcher = watcherOf(view);
    return { destroy: () => watcher.disconnect() };
  },
});

// The caret to the document's start or end, the selection stretched there with `extend`:
// the engine's own keys would stop at the first or last chunk drawn.
const toEdge =
  (side: -1 | 1, extend: boolean): Command =>
  (state, dispatch) => {
    const edge = side < 0 ? Selection.atStart(state.doc) : Selection.atEnd(state.doc);
    const selection = extend ? TextSelection.between(state.selection.$anchor, side < 0 ? edge.$from : edge.$to) : edge;
    dispatch?.(state.tr.setSelection(selection).scrollIntoView());
    return true;
  };

/** The keys to the document's start and end, which reach past the boxed chunks. */
export const edgeKeys: Record<string, Command> = {
  "Mod-Home": toEdge(-1, false),
  "Mod-End": toEdge(1, false),
  "Shift-Mod-Home": toEdge(-1, true),
  "Shift-Mod-End": toEdge(1, true),
};
