// The format commands on Markdown text, for the source view: inline formats wrap the
// selection in their delimiters or take them away when it already has them (inside or
// just around it); line formats set or replace the prefix of each selected line; blocks go
// in on lines of their own. Each answers the edit as a transaction of the state, or null
// where it does not apply.
import { type ChangeSpec, EditorSelection, type EditorState, type Line, type SelectionRange, type TransactionSpec } from "@codemirror/state";
import { type BlockFormat, headingLevel, type InlineFormat, type InsertFormat } from "./list";

// The delimiters each inline format writes, the first when it adds one, and the size of
// its share of a run of that character (bold is two stars of "***", italic one).
const DELIMITERS: Readonly<Record<InlineFormat, { chars: string[]; size: number }>> = {
  bold: { chars: ["*", "_"], size: 2 },
  italic: { chars: ["*", "_"], size: 1 },
  code: { chars: ["`"], size: 1 },
  strike: { chars: ["~"], size: 2 },
  highlight: { chars: ["="], size: 2 },
};

// Whether a run of `run` delimiters holds the format's share: a bold run has two or more
// stars, an italic run an odd number (one, or three with bold), code any.
function holds(format: InlineFormat, run: number): boolean {
  if (format === "italic") return run % 2 === 1;
  return run >= DELIMITERS[format].size;
}

// How many of `char` stand in a row from `at` in `text`, going `step` (1 or -1).
function runAt(text: string, at: number, step: 1 | -1, char: string): number {
  let count = 0;
  for (let i = step > 0 ? at : at - 1; i >= 0 && i < text.length && text[i] === char; i += step) count++;
  return count;
}

type Edit = { changes: Array<{ from: number; to?: number; insert?: string }>; range: SelectionRange };

// The edit of one selection range for an inline format.
function inlineRange(state: EditorState, range: SelectionRange, format: InlineFormat): Edit {
  const doc = state.doc;
  const { from, to } = range;
  const text = doc.sliceString(from, to);
  const line = doc.lineAt(from);
  const { chars, size } = DELIMITERS[format];
  for (const char of chars) {
    // Inside the selection: "**x**" selected.
    const [left, right] = [runAt(text, 0, 1, char), runAt(text, text.length, -1, char)];
    if (text.length > left && holds(format, left) && holds(format, right)) {
      const cut = format === "code" ? Math.min(left, right) : size;
      return {
        changes: [
          { from, to: from + cut },
          { from: to - cut, to },
        ],
        range: EditorSelection.range(from, to - 2 * cut),
      };
    }
    // Around it: "x" selected in "**x**", or the caret between "**" and "**".
    if (to > line.to) continue;
    const before = runAt(line.text, from - line.from, -1, char);
    const after = runAt(line.text, to - line.from, 1, char);
    if (holds(format, before) && holds(format, after)) {
      const cut = format === "code" ? Math.min(before, after) : size;
      return {
        changes: [
          { from: from - cut, to: from },
          { from: to, to: to + cut },
        ],
        range: EditorSelection.range(from - cut, to - cut),
      };
    }
  }
  // Wrapped, white space at the selection's ends left outside: "**x **" is no emphasis.
  const marker = chars[0]!.repeat(size);
  const start = from + (text.length - text.trimStart().length);
  const end = Math.max(start, to - (text.length - text.trimEnd().length));
  return {
    changes: [
      { from: start, insert: marker },
      { from: end, insert: marker },
    ],
    range: EditorSelection.range(start + marker.length, end + marker.length),
  };
}

/** Wraps or unwraps each selection range in the delimiters of `format`. */
export function toggleInline(state: EditorState, format: InlineFormat): TransactionSpec {
  return state.changeByRange((range) => inlineRange(state, range, format));
}

// A line's prefixes: its quote marks, its indentation, a list marker with a task box, and
// heading marks.
const LINE = /^((?:[ \t]*>[ \t]?)*)([ \t]*)((?:[-*+]|\d{1,9}[.)])[ \t]+(?:\[[ xX]\][ \t]+)?)?(#{1,6}(?:[ \t]+|$))?/;

interface Prefixes {
  quote: string;
  indent: string;
  item: string;
  heading: string;
}

function prefixes(text: string): Prefixes {
  const match = LINE.exec(text)!;
  return { quote: match[1]!, indent: match[2]!, item: match[3] ?? "", heading: match[4] ?? "" };
}

// The lines the selection touches: a selection ending at a line's start leaves that line out.
function selectedLines(state: EditorState): number[] {
  const lines = new Set<number>();
  for (const range of state.selection.ranges) {
    const first = state.doc.lineAt(range.from).number;
    let last = state.doc.lineAt(range.to).number;
    if (last > first && state.doc.line(last).from === range.to) last--;
    for (let n = first; n <= last; n++) lines.add(n);
  }
  return [...lines].sort((a, b) => a - b);
}

const BULLET = /^[-*+][ \t]+$/;
const TASK = /\[[ xX]\][ \t]+$/;
const ORDERED = /^\d{1,9}[.)]/;

// Whether a line's item prefix is of the list kind.
function isKind(item: string, kind: "bullet" | "ordered" | "task"): boolean {
  if (!item) return false;
  if (kind === "task") return TASK.test(item);
  if (TASK.test(item)) return false;
  return kind === "bullet" ? BULLET.test(item) : ORDERED.test(item);
}

// The selected lines that are not blank (or the one blank line selected), each given new
// prefixes by `make`, or by `undo` when every one already `has` the format.
function eachLine(
  state: EditorState,
  has: (p: Prefixes) => boolean,
  make: (p: Prefixes, index: number) => Prefixes,
  undo: (p: Prefixes) => Prefixes,
): TransactionSpec | null {
  const lines = selectedLines(state)
    .map((n) => state.doc.line(n))
    .filter((line, _index, all) => line.text.trim() !== "" || all.length === 1);
  if (lines.length === 0) return null;
  const parsed = lines.map((line) => prefixes(line.text));
  const all = parsed.every(has);
  const changes = lines.map((line, index) => {
    const old = parsed[index]!;
    const made = all ? undo(old) : make(old, index);
    const length = old.quote.length + old.indent.length + old.item.length + old.heading.length;
    return { from: line.from, to: line.from + length, insert: made.quote + made.indent + made.item + made.heading };
  });
  return withPrefixes(state, changes);
}

// The change of line prefixes, a caret at a line's start going after its new prefix.
function withPrefixes(state: EditorState, changes: ChangeSpec): TransactionSpec {
  const set = state.changes(changes);
  return { changes: set, selection: state.selection.map(set, 1) };
}

function heading(state: EditorState, level: number): TransactionSpec | null {
  const marks = `${"#".repeat(level)} `;
  return eachLine(
    state,
    (p) => p.heading.trim() === marks.trim(),
    (p) => ({ ...p, heading: marks }),
    (p) => ({ ...p, heading: "" }),
  );
}

function list(state: EditorState, kind: "bullet" | "ordered" | "task"): TransactionSpec | null {
  return eachLine(
    state,
    (p) => isKind(p.item, kind),
    (p, index) => ({ ...p, item: kind === "ordered" ? `${index + 1}. ` : kind === "task" ? "- [ ] " : "- " }),
    (p) => ({ ...p, item: "" }),
  );
}

// A quote mark before each selected line (blank ones too, so that the quote holds
// together), or one taken away from each when all are quoted.
function quote(state: EditorState): TransactionSpec {
  const lines = selectedLines(state).map((n) => state.doc.line(n));
  const all = lines.every((line) => /^[ \t]*>/.test(line.text));
  return withPrefixes(
    state,
    lines.map((line) => {
      if (!all) return { from: line.from, insert: line.text ? "> " : ">" };
      const mark = /^[ \t]*>[ \t]?/.exec(line.text)![0];
      return { from: line.from, to: line.from + mark.length };
    }),
  );
}

// The change that puts `block` on lines of its own at `line`: after it when it holds text,
// in place of it when blank, a blank line between it and the text before and after it.
// Answers also where `block` starts after the change.
function ownLines(state: EditorState, line: Line, block: string): { change: ChangeSpec; start: number } {
  const doc = state.doc;
  const blank = line.text.trim() === "";
  const previous = line.number > 1 ? doc.line(line.number - 1) : null;
  const next = line.number < doc.lines ? doc.line(line.number + 1) : null;
  const before = !blank ? "\n\n" : previous && previous.text.trim() !== "" ? "\n" : "";
  const after = next && next.text.trim() !== "" ? "\n" : "";
  const from = blank ? line.from : line.to;
  return { change: { from, to: line.to, insert: before + block + after }, start: from + before.length };
}

// Fenced lines around the selected lines, or, when the lines just outside them (or the
// first and last selected ones) are `fence`'s, those fences taken away.
// A formula: a part of a line selected, or the caret in a line's text, inline ("$x$",
// "$‸$"); else (an empty line, whole lines) a display formula's fences around the lines,
// or taken off them.
function formula(state: EditorState): TransactionSpec {
  const { from, to, empty } = state.selection.main;
  const line = state.doc.lineAt(from);
  const text = line.text.trim();
  const selected = state.sliceDoc(from, to).trim();
  const inLine = to <= line.to && text !== "" && text !== "$$" && (empty || (selected !== "" && selected !== text));
  if (!inLine) return fenced(state, "$$");
  return {
    changes: [
      { from, insert: "$" },
      { from: to, insert: "$" },
    ],
    selection: EditorSelection.range(from + 1, to + 1),
  };
}

function fenced(state: EditorState, fence: string): TransactionSpec {
  const doc = state.doc;
  const lines = selectedLines(state);
  const first = doc.line(lines[0]!);
  const last = doc.line(lines[lines.length - 1]!);
  const isFence = (n: number) => n >= 1 && n <= doc.lines && doc.line(n).text.trim().startsWith(fence) && (fence !== "$$" || doc.line(n).text.trim() === "$$");
  const around = isFence(first.number - 1) && isFence(last.number + 1) ? [first.number - 1, last.number + 1] : null;
  const inside = lines.length > 1 && isFence(first.number) && isFence(last.number) ? [first.number, last.number] : null;
  const remove = around ?? inside;
  if (remove) {
    const [open, close] = [doc.line(remove[0]!), doc.line(remove[1]!)];
    return {
      changes: [
        { from: open.from, to: Math.min(open.to + 1, doc.length) },
        { from: close.from - 1, to: close.to },
      ],
    };
  }
  if (state.selection.main.empty && first.text.trim() === "") {
    const { change, start } = ownLines(state, first, `${fence}\n\n${fence}`);
    return { changes: change, selection: { anchor: start + fence.length + 1 } };
  }
  return {
    changes: [
      { from: first.from, insert: `${fence}\n` },
      { from: last.to, insert: `\n${fence}` },
    ],
    selection: EditorSelection.range(first.from + fence.length + 1, last.to + fence.length + 1),
  };
}

// A block put in after the line of the selection's end, on lines of its own; the caret
// goes `caret` units into it, or after it.
function putBlock(state: EditorState, block: string, caret: number | null): TransactionSpec {
  const { change, start } = ownLines(state, state.doc.lineAt(state.selection.main.to), block);
  return { changes: change, selection: { anchor: start + (caret ?? block.length) } };
}

// A reference numbered after the notes the text has, after the selection, and its note at
// the end of the text, the caret in it.
function footnote(state: EditorState): TransactionSpec {
  const text = state.doc.toString();
  let last = 0;
  for (const match of text.matchAll(/\[\^(\d+)\]/g)) last = Math.max(last, Number(match[1]));
  const label = last + 1;
  const end = state.doc.length;
  const gap = text === "" ? "" : text.endsWith("\n\n") ? "" : text.endsWith("\n") ? "\n" : "\n\n";
  const note = `${gap}[^${label}]: `;
  const at = state.selection.main.to;
  return {
    changes: [
      { from: at, insert: `[^${label}]` },
      { from: end, insert: note },
    ],
    selection: { anchor: end + `[^${label}]`.length + note.length },
  };
}

/** The edit of a line or block format, or of an insert (not the table's rows and columns). */
export function sourceEdit(state: EditorState, format: BlockFormat | Exclude<InsertFormat, "table">): TransactionSpec | null {
  const level = headingLevel(format);
  if (level > 0) return heading(state, level);
  switch (format) {
    case "paragraph":
      return eachLine(
        state,
        () => false,
        (p) => ({ ...p, heading: "" }),
        (p) => p,
      );
    case "bulletList":
      return list(state, "bullet");
    case "orderedList":
      return list(state, "ordered");
    case "taskList":
      return list(state, "task");
    case "quote":
      return quote(state);
    case "codeBlock":
      return fenced(state, "```");
    case "math":
      return formula(state);
    case "rule":
      return putBlock(state, "---", null);
    case "footnote":
      return footnote(state);
    default:
      return null;
  }
}

/** A new table of two empty columns after the selection's line, the caret in its first cell. */
export function insertTable(state: EditorState): TransactionSpec {
  return putBlock(state, "|  |  |\n| --- | --- |\n|  |  |", 2);
}
