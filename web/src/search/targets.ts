// What find and replace, and a search hit, need of an editor: its text to search, its
// selection, a change made as the writer's own (so that it undoes like typing), and a
// place to show. Each mounted view of a document registers one; the one focused last
// serves. A place asked for before the document's view is mounted waits for it.
import type { EditorView as SourceEditor } from "@codemirror/view";
import type { Node } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { EditorView as WritingEditor } from "prosemirror-view";
import type { TextSegment } from "../services/requests.gen";

export interface Change {
  from: number;
  to: number;
  insert: string;
}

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
  /** Shows the place of the document's text offset `offset`. */
  reveal(offset: number): void;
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
    reveal(at) {
      const pos = Math.max(0, Math.min(at - offset, view.state.doc.length));
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
      view.focus();
    },
    focus: () => view.focus(),
  };
}

/** The text a writing view's block stands for in a search: inline objects as U+FFFC. */
function blockText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    text += child.isText ? (child.text ?? "") : "\uFFFC".repeat(child.nodeSize);
  });
  return text;
}

export function writingTarget(
  view: WritingEditor,
  positionOf: (offset: number) => number,
  sourceOf: (from: number, to: number) => { from: number; to: number },
): FindTarget {
  return {
    kind: "writing",
    token: () => view.state.doc,
    segments() {
      const out: TextSegment[] = [];
      view.state.doc.descendants((node, pos) => {
        if (!node.isTextblock) return true;
        out.push({ text: blockText(node), from: pos + 1 });
        return false;
      });
      return out;
    },
    selection: () => view.state.selection,
    selected: () => sourceOf(view.state.selection.from, view.state.selection.to),
    select(from, to) {
      view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to)).scrollIntoView());
    },
    change(changes) {
      const tr = view.state.tr;
      for (const c of [...changes].reverse()) {
        if (c.insert === "") tr.delete(c.from, c.to);
        else tr.insertText(c.insert, c.from, c.to);
      }
      view.dispatch(tr.scrollIntoView());
    },
    reveal(at) {
      const pos = Math.min(positionOf(at), view.state.doc.content.size);
      view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(pos))).scrollIntoView());
      view.focus();
    },
    focus: () => view.focus(),
  };
}

const attached = new Map<string, FindTarget[]>();
const waiting = new Map<string, number>();

/** A view of document `id` is mounted; it serves until another is focused. */
export function attach(id: string, target: FindTarget): void {
  attached.set(id, [...(attached.get(id) ?? []), target]);
  const offset = waiting.get(id);
  if (offset === undefined) return;
  waiting.delete(id);
  target.reveal(offset);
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

/** Shows document `id` at its text offset `offset`, once one of its views is mounted. */
export function reveal(id: string, offset: number): void {
  const target = targetOf(id);
  if (target) target.reveal(offset);
  else waiting.set(id, offset);
}
