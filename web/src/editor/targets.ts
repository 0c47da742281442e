// What find and replace, a search hit, the outline and the assistant need of an editor:
// its text to search, its selection, a change made as the writer's own (so that it undoes
// like typing), and a place to show. Each mounted view of a document registers one; the
// one focused last serves. A place asked for before the document's view is mounted waits
// for it. The writing view's target is in writing-target.ts, so that the editor's
// library loads with that view and not with the window.
import type { EditorView as SourceEditor } from "@codemirror/view";
import type { TextSegment } from "../services/requests.gen";

/** How far below a view's top edge (px) its top is read: a line just below the edge is at the top. */
export const TOP_BAND = 16;

export interface Change {
  from: number;
  to: number;
  insert: string;
}

/**
 * How a place is shown: the caret put there, in sight ("caret"); the caret there with its
 * line (the writing view: its block) at the top of the view ("top"); its whole line (the
 * writing view: its block) selected, in sight ("line").
 */
export type Reveal = "caret" | "top" | "line";

export interface FindTarget {
  readonly kind: "source" | "writing";
  /** Stands for the text shown now: another value means the text changed. */
  token(): unknown;
  /** The source view: its text and where it starts in the document. */
  source?(): { text: string; offset: number };
  /** The writing view: its blocks' texts at their positions. */
  segments?(): TextSegment[];
  selection(): { from: number; to: number };
  /** The selection as offsets of the document's text. */
  selected(): { from: number; to: number };
  select(from: number, to: number): void;
  /** Makes `changes` (ascending, apart, in this view's positions) as one edit of the writer's. */
  change(changes: readonly Change[]): void;
  /** Shows the document's text offset `offset` as `how` says, and takes the focus. */
  reveal(offset: number, how?: Reveal): void;
  /** The document's text offset of what shows at the top of the view. */
  topOffset(): number;
  focus(): void;
}

export function sourceTarget(view: SourceEditor, offset: number): FindTarget {
  return {
    kind: "source",
    token: () => view.state.doc,
    source: () => ({ text: view.state.doc.toString(), offset }),
    selection: () => view.state.selection.main,
    selected: () => ({ from: view.state.selection.main.from + offset, to: view.state.selection.main.to + offset }),
    select(from, to) {
      view.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
    },
    change(changes) {
      view.dispatch({ changes: [...changes], userEvent: "input.replace", scrollIntoView: true });
    },
    reveal(at, how = "caret") {
      const pos = Math.max(0, Math.min(at - offset, view.state.doc.length));
      const line = view.state.doc.lineAt(pos);
      const selection = how === "line" ? { anchor: line.from, head: line.to } : { anchor: pos };
      view.dispatch({ selection, scrollIntoView: how !== "top" });
      if (how === "top") {
        // The line's top to the view's top, a little below its edge.
        const scroller = view.scrollDOM;
        scroller.scrollTop += view.documentTop + view.lineBlockAt(pos).top - scroller.getBoundingClientRect().top - 8;
      }
      view.focus();
    },
    topOffset() {
      const top = Math.max(view.scrollDOM.getBoundingClientRect().top, visibleTop(view.dom));
      return view.lineBlockAtHeight(top + TOP_BAND - view.documentTop).from + offset;
    },
    focus: () => view.focus(),
  };
}

// The nearest ancestor of `element` that scrolls it, if any.
export function scroller(element: Element): Element | null {
  for (let up = element.parentElement; up; up = up.parentElement) {
    if (up.scrollHeight > up.clientHeight && getComputedStyle(up).overflowY !== "visible") return up;
  }
  return null;
}

// Where the element's scrolled box starts on screen.
export const visibleTop = (element: Element) => scroller(element)?.getBoundingClientRect().top ?? 0;

const attached = new Map<string, FindTarget[]>();
const waiting = new Map<string, (target: FindTarget) => void>();

/** A view of document `id` is mounted; it serves until another is focused. */
export function attach(id: string, target: FindTarget): void {
  attached.set(id, [...(attached.get(id) ?? []), target]);
  const asked = waiting.get(id);
  if (asked === undefined) return;
  waiting.delete(id);
  asked(target);
}

export function detach(id: string, target: FindTarget): void {
  const left = (attached.get(id) ?? []).filter((t) => t !== target);
  if (left.length > 0) attached.set(id, left);
  else attached.delete(id);
}

/** The writer turned to `target`: it serves from now on. */
export function focused(id: string, target: FindTarget): void {
  attached.set(id, [target, ...(attached.get(id) ?? []).filter((t) => t !== target)]);
}

export function targetOf(id: string): FindTarget | undefined {
  return attached.get(id)?.[0];
}

/** The mounted views of document `id` that do not serve now (the other side of a split view). */
export function othersOf(id: string): FindTarget[] {
  return (attached.get(id) ?? []).slice(1);
}

/** Runs `act` on the target of document `id` now, or once one of its views is mounted (the last asked only). */
export function whenShown(id: string, act: (target: FindTarget) => void): void {
  const target = targetOf(id);
  if (target) act(target);
  else waiting.set(id, act);
}

/** Shows document `id` at its text offset `offset` as `how` says, once one of its views is mounted. */
export function reveal(id: string, offset: number, how: Reveal = "caret"): void {
  whenShown(id, (target) => target.reveal(offset, how));
}
