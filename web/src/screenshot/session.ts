// What the overlay does with the writer's pointer and keys, without a page: first a region
// (a drag, or a click on a window), then its handles or annotations with the chosen tool.
// Every change of the region or the annotations is one step of undo.

import { begin, extend, isEmpty, type Annotation, type Style, type Tool } from "./annotations";
import { History } from "./history";
import { handleAt, holds, isClick, move, resize, span, windowUnder, type Handle, type LocalWindow, type Point, type Rect } from "./geometry";

export interface Picture {
  region: Rect | null;
  annotations: readonly Annotation[];
}

/** What the overlay asks of its page once the writer is done. */
export type Outcome = { kind: "cancel" } | { kind: "confirm"; region: Rect; annotations: readonly Annotation[] };

type Gesture =
  | { kind: "select"; from: Point }
  | { kind: "resize"; handle: Handle; before: Rect }
  | { kind: "move"; from: Point; before: Rect }
  | { kind: "draw"; annotation: Annotation; constrain: boolean };

export class Session {
  private readonly history = new History<Picture>({ region: null, annotations: [] });
  private gesture: Gesture | null = null;
  /** The annotation being drawn, shown before it becomes a step of undo. */
  drawing: Annotation | null = null;
  /** The region a drag shows as it goes, before it becomes a step. */
  dragged: Rect | null = null;
  tool: Tool | null = null;
  style: Style = { color: "#e53935", width: 3 };
  /** The text annotation that takes the writer's typing, if any. */
  typing: Extract<Annotation, { kind: "text" }> | null = null;

  constructor(
    private readonly bounds: Rect,
    private readonly windows: readonly LocalWindow[],
  ) {}

  get picture(): Picture {
    return this.history.present;
  }
  get region(): Rect | null {
    return this.dragged ?? this.picture.region;
  }
  get canUndo(): boolean {
    return this.history.canUndo;
  }
  get canRedo(): boolean {
    return this.history.canRedo;
  }

  /** The window a click at `p` would pick, outlined while no region is chosen. */
  windowAt(p: Point): LocalWindow | undefined {
    return this.picture.region ? undefined : windowUnder(this.windows, p);
  }

  press(p: Point, shift = false): void {
    this.finishTyping();
    const region = this.picture.region;
    if (!region) {
      this.gesture = { kind: "select", from: p };
      return;
    }
    const handle = handleAt(region, p);
    if (handle) {
      this.gesture = { kind: "resize", handle, before: region };
    } else if (this.tool && holds(region, p)) {
      const annotation = begin(this.tool, p, this.style, this.picture.annotations);
      this.gesture = { kind: "draw", annotation, constrain: shift };
      this.drawing = annotation;
    } else if (holds(region, p)) {
      this.gesture = { kind: "move", from: p, before: region };
    } else {
      // Outside the region without a tool: a new region.
      this.gesture = { kind: "select", from: p };
    }
  }

  drag(p: Point, shift = false): void {
    const g = this.gesture;
    if (!g) return;
    if (g.kind === "select") this.dragged = span(g.from, clamp(p, this.bounds));
    if (g.kind === "resize") this.dragged = resize(g.before, g.handle, p, this.bounds);
    if (g.kind === "move") this.dragged = move(g.before, p.x - g.from.x, p.y - g.from.y, this.bounds);
    if (g.kind === "draw") {
      g.constrain = shift;
      this.drawing = extend(this.drawing ?? g.annotation, clamp(p, this.picture.region ?? this.bounds), shift);
    }
  }

  release(p: Point): void {
    const g = this.gesture;
    this.gesture = null;
    if (!g) return;
    if (g.kind === "draw") {
      const done = this.drawing;
      this.drawing = null;
      if (!done) return;
      if (done.kind === "text") {
        this.typing = done;
        return;
      }
      if (!isEmpty(done)) this.commit({ ...this.picture, annotations: [...this.picture.annotations, done] });
      return;
    }
    const dragged = this.dragged;
    this.dragged = null;
    if (g.kind === "select" && isClick(g.from, p)) {
      const window = windowUnder(this.windows, g.from);
      const picked = window ? { x: window.x, y: window.y, width: window.width, height: window.height } : this.bounds;
      this.commit({ region: picked, annotations: [] });
      return;
    }
    if (!dragged || dragged.width < 1 || dragged.height < 1) return;
    // A new region starts without annotations; a moved or resized one keeps them.
    this.commit({ region: dragged, annotations: g.kind === "select" ? [] : this.picture.annotations });
  }

  /** A character or a deletion for the text being typed; false when no text takes it. */
  type(text: string, backspace = false): boolean {
    if (!this.typing) return false;
    this.typing = { ...this.typing, text: backspace ? [...this.typing.text].slice(0, -1).join("") : this.typing.text + text };
    return true;
  }

  undo(): void {
    this.finishTyping();
    this.history.undo();
  }
  redo(): void {
    this.history.redo();
  }

  /** Escape: a text being typed ends first; otherwise the capture is cancelled. */
  escape(): Outcome | null {
    if (this.typing) {
      this.typing = null;
      return null;
    }
    return { kind: "cancel" };
  }

  /** Enter or a double click: the region and its annotations, once a region is chosen. */
  confirm(): Outcome | null {
    this.finishTyping();
    const region = this.picture.region;
    return region ? { kind: "confirm", region, annotations: this.picture.annotations } : null;
  }

  private finishTyping(): void {
    const typed = this.typing;
    this.typing = null;
    if (typed && !isEmpty(typed)) this.commit({ ...this.picture, annotations: [...this.picture.annotations, typed] });
  }

  private commit(next: Picture): void {
    this.history.push(next);
  }
}

function clamp(p: Point, bounds: Rect): Point {
  return {
    x: Math.min(Math.max(p.x, bounds.x), bounds.x + bounds.width),
    y: Math.min(Math.max(p.y, bounds.y), bounds.y + bounds.height),
  };
}
