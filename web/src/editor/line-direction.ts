// The direction of each list line in the source view. A line takes the direction of its
// first strong letter, but on a list line that letter may be the markup's own: the "x" of a
// ticked task box ("- [x] ...") would set a right-to-left line left to right while the
// line below it, unticked, runs right to left. A list line's direction is read from its text
// after the quote marks, the list marker and the task box instead.
import { type Extension, RangeSetBuilder } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

// Quote marks, a list marker and a task box at a line's start.
const LIST_MARKUP = /^[ \t]*(?:>[ \t]?)*[ \t]*(?:[-+*]|\d{1,9}[.)])(?:[ \t]+\[[ xX]\])?(?=[ \t]|$)/;
const STRONG = /[\p{L}\p{Nl}]/u;
const RIGHT_TO_LEFT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{10800}-\u{10FFF}\u{1E800}-\u{1EFFF}]/u;

/** The direction of the list line `line` by its first strong letter after its markup; null for a line that is no list item or has none. */
export function listLineDirection(line: string): "ltr" | "rtl" | null {
  const markup = LIST_MARKUP.exec(line);
  if (!markup) return null;
  for (const c of line.slice(markup[0].length)) {
    if (STRONG.test(c)) return RIGHT_TO_LEFT.test(c) ? "rtl" : "ltr";
  }
  return null;
}

// The direction set on the line outweighs the plain-text reading the view's lines take.
const line = (dir: string) => Decoration.line({ attributes: { dir, style: "unicode-bidi: isolate" } });
const lines = { ltr: line("ltr"), rtl: line("rtl") };

function directions(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const { text, from: start, to: end } = view.state.doc.lineAt(pos);
      const dir = listLineDirection(text);
      if (dir) builder.add(start, start, lines[dir]);
      pos = end + 1;
    }
  }
  return builder.finish();
}

/** Sets each list line of the view in the direction of its own text. */
export const listLineDirections: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = directions(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = directions(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
