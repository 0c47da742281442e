// What the writing view shows from the whole document: each footnote's number (notes are
// numbered in the order of their first reference, then the notes nothing refers to, labels
// compared without case), and the headings each table of contents lists. Both are node
// decorations, mapped through every edit and worked out again a moment after the writer
// stops typing, when an edit touched what they come from.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { changedRun } from "./blockmap";
import { eachBlock } from "./chunks";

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
  eachBlock(doc, (block, pos) => {
    if (block.type.name === "heading") entries.push({ level: block.attrs["level"], text: block.textContent, pos });
    if (block.type.name === "toc") tocs.push(pos);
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

// The node types whose change changes the numbers or the contents.
const FURNITURE = new Set(["heading", "toc", "footnote", "footnote_ref"]);

function holdsFurniture(node: Node): boolean {
  let found = FURNITURE.has(node.type.name);
  node.descendants((child) => {
    found ||= FURNITURE.has(child.type.name);
    return !found && !child.isLeaf;
  });
  return found;
}

/**
 * Whether going from `before` to `after` has the furniture worked out again: the top-level
 * blocks between the unchanged ends hold a heading, table of contents or footnote on
 * either side, or the document has a table of contents, whose entries keep the headings'
 * positions, which every edit above them moves.
 */
function reworks(before: Node, after: Node, set: DecorationSet | undefined): boolean {
  if (set?.find(undefined, undefined, (spec) => (spec as Partial<TocSpec>).entries !== undefined).length) return true;
  const { removed, added } = changedRun(before, after);
  return removed.some(holdsFurniture) || added.some(holdsFurniture);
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
          const before = seen;
          seen = view.state.doc;
          // The mapped numbers stand while no edit touches what they are worked out from.
          if (timer === null && !reworks(before, seen, key.getState(view.state))) return;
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
