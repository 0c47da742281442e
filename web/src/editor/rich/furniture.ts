// What the writing view shows from the whole document: each footnote's number (notes are
// numbered in the order of their first reference, then the notes nothing refers to, labels
// compared without case), and the headings each table of contents lists. Both are node
// decorations, brought up to date a moment after the writer stops typing, and mapped
// through the edits in between.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";

export interface TocEntry {
  level: number;
  text: string;
  /** The heading's position in the document. */
  pos: number;
}

/** The spec of a table of contents' decoration. */
export interface TocSpec {
  entries: TocEntry[];
}

/** How long after the last edit the numbers and contents are worked out again. */
export const SETTLE_MS = 150;

const key = new PluginKey<DecorationSet>("kimbet:furniture");

/** The footnote numbers and table-of-contents entries of `doc`, as decorations. */
export function furnish(doc: Node): DecorationSet {
  const numbers = new Map<string, number>();
  const number = (label: string) => {
    const folded = label.toLowerCase();
    if (!numbers.has(folded)) numbers.set(folded, numbers.size + 1);
    return numbers.get(folded) as number;
  };
  const refs: Array<{ pos: number; node: Node; inNote: boolean }> = [];
  const notes: Array<{ pos: number; node: Node }> = [];
  const tocs: number[] = [];
  const entries: TocEntry[] = [];
  doc.forEach((block, offset) => {
    if (block.type.name === "heading") entries.push({ level: block.attrs["level"], text: block.textContent, pos: offset });
    if (block.type.name === "toc") tocs.push(offset);
  });
  doc.descendants((node, pos) => {
    if (node.type.name === "footnote") notes.push({ pos, node });
    if (node.type.name === "footnote_ref") refs.push({ pos, node, inNote: notes.some((n) => pos > n.pos && pos < n.pos + n.node.nodeSize) });
    return !node.isLeaf;
  });
  // References in the text first, then those inside the notes, then the notes themselves.
  for (const ref of refs) if (!ref.inNote) number(ref.node.attrs["label"]);
  for (const ref of refs) if (ref.inNote) number(ref.node.attrs["label"]);
  const decorations: Decoration[] = [];
  for (const { pos, node } of [...refs, ...notes].sort((a, b) => a.pos - b.pos)) {
    decorations.push(Decoration.node(pos, pos + node.nodeSize, { "data-number": String(number(node.attrs["label"])) }));
  }
  for (const pos of tocs) {
    const spec: TocSpec = { entries };
    decorations.push(Decoration.node(pos, pos + 1, {}, spec));
  }
  return DecorationSet.create(doc, decorations);
}

export function furniture(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key,
    state: {
      init: (_config, state) => furnish(state.doc),
      apply(tr, set) {
        const fresh = tr.getMeta(key) as DecorationSet | undefined;
        if (fresh) return fresh;
        return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
      },
    },
    props: {
      decorations: (state: EditorState) => key.getState(state),
    },
    view: (start) => {
      let timer: ReturnType<typeof setTimeout> | null = null;
      let seen = start.state.doc;
      return {
        update(view: EditorView) {
          if (view.state.doc === seen) return;
          seen = view.state.doc;
          if (timer !== null) clearTimeout(timer);
          timer = setTimeout(() => {
            timer = null;
            view.dispatch(view.state.tr.setMeta(key, furnish(view.state.doc)));
          }, SETTLE_MS);
        },
        destroy() {
          if (timer !== null) clearTimeout(timer);
        },
      };
    },
  });
}
