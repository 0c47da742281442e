// From the writing view's nodes back to Markdown, with the markup each node recorded.
// Only blocks the writer changed are written this way; the others keep their bytes. Text
// the writer typed as text is escaped where the reader would take it for markup, and only
// there: "a * b", "snake_case" and "$5" stay as typed, "# x" at a line's start does not.
import { parser } from "@lezer/markdown";
import type { Mark, Node } from "prosemirror-model";
import { markdownExtensions } from "../markdown";
import { linkClose } from "./links";

/** A top-level block's text. */
export function serializeBlock(node: Node): string {
  return lines(node, true).join("\n");
}

// The block's lines, without the prefixes of the containers around it.
function lines(node: Node, top: boolean): string[] {
  switch (node.type.name) {
    case "paragraph": {
      const prefixes = top ? (node.attrs["prefixes"] as string[]) : [];
      return withPrefixes(inline(node, "block", prefixes).split("\n"), prefixes);
    }
    case "heading": {
      const atx = node.attrs["open"] !== "";
      let content = inline(node, atx ? "heading" : "block");
      // A run of "#" ending a heading's text would close it: "# C #" reads as "C".
      if (atx && node.attrs["close"] === "") content = content.replace(/(^|[ \t])(#+[ \t]*)$/, "$1\\$2");
      return `${node.attrs["open"]}${content}${node.attrs["close"]}`.split("\n");
    }
    case "code_block": {
      const close = node.attrs["close"] as string | null;
      return [node.attrs["open"] as string, ...(node.textContent ? node.textContent.split("\n") : []), ...(close === null ? [] : [close])];
    }
    case "horizontal_rule":
      return [node.attrs["source"] as string];
    case "raw_block":
      return (node.attrs["source"] as string).split("\n");
    case "table":
      return table(node).split("\n");
    case "blockquote": {
      const marker = node.attrs["marker"] as string;
      const quoted = (line: string) => (line ? `> ${line}` : ">");
      const inner = blocks(node, quoted, false);
      return marker ? [...marker.split("\n").map(quoted), ...inner] : inner;
    }
    case "footnote":
      return blocks(node, (line) => line, false).map((line, index) => (index === 0 ? (node.attrs["open"] as string) + line : line ? `    ${line}` : ""));
    case "toc":
      return [node.attrs["source"] as string];
    case "bullet_list":
    case "ordered_list": {
      const out: string[] = [];
      node.forEach((item, _offset, index) => {
        if (index > 0 && node.attrs["loose"]) out.push("");
        const marker = item.attrs["marker"] as string;
        const indent = " ".repeat(marker.length);
        let first = true;
        for (const line of blocks(item, (l) => l, !node.attrs["loose"])) {
          out.push(first ? marker + line : line ? indent + line : "");
          first = false;
        }
      });
      return out;
    }
    default:
      return [node.textContent];
  }
}

// The children's lines, a blank line between two of them (none in a tight list item),
// each line passed through `prefix`.
function blocks(node: Node, prefix: (line: string) => string, tight: boolean): string[] {
  const out: string[] = [];
  node.forEach((child, _offset, index) => {
    if (index > 0 && !tight) out.push(prefix(""));
    for (const line of lines(child, false)) out.push(prefix(line));
  });
  return out;
}

function withPrefixes(content: string[], prefixes: readonly string[]): string[] {
  return content.map((line, index) => (index === 0 ? line : (prefixes[index - 1] ?? "") + line));
}

// A table: its rows with what stands between them, the alignment row after the first.
function table(node: Node): string {
  let out = "";
  node.forEach((row, _offset, index) => {
    if (index > 0) out += row.attrs["before"];
    row.forEach((cell) => {
      out += cell.attrs["open"] + inline(cell, "cell");
    });
    out += row.attrs["close"];
    if (index === 0) out += node.attrs["delimiter"];
  });
  return out;
}

/**
 * Where inline content stands: a "block" of lines (a paragraph, a setext heading), whose
 * lines may start block markup; the text of an ATX "heading"; a table "cell", where pipes
 * would end it.
 */
export type InlinePlace = "block" | "heading" | "cell";

// Marks whose delimiters must touch text: "**a **" is no emphasis at all.
const FLANKED = new Set(["strong", "em", "strike", "highlight"]);

interface Piece {
  text: string | null;
  atom: Node | null;
  marks: readonly Mark[];
}

/**
 * The inline content of a textblock as Markdown, its text escaped where it would read as
 * markup; `prefixes` are what will stand before its lines after the first.
 */
export function inline(node: Node, place: InlinePlace = "block", prefixes: readonly string[] = []): string {
  return escaped(write(pieces(node)), place, prefixes);
}

// The children of `node`, the white space at the edges of an emphasis moved out of it
// (the view shows a space either way; only the Markdown tells), neighbours with the same
// marks joined.
function pieces(node: Node): Piece[] {
  const list: Piece[] = [];
  node.forEach((child) => {
    const last = list[list.length - 1];
    if (child.isText && last?.text != null && sameMarks(last.marks, child.marks)) last.text += child.text;
    else list.push({ text: child.isText ? (child.text ?? "") : null, atom: child.isText ? null : child, marks: child.marks });
  });
  for (let i = 0; i < list.length; i++) {
    const piece = list[i]!;
    const opening = piece.marks.filter((m) => FLANKED.has(m.type.name) && !m.isInSet(list[i - 1]?.marks ?? []));
    const space = piece.text === null || opening.length === 0 ? "" : (/^\s+/u.exec(piece.text)?.[0] ?? "");
    if (!space) continue;
    const outside = { text: space, atom: null, marks: piece.marks.filter((m) => !opening.includes(m)) };
    if (space === piece.text) list[i] = outside;
    else list.splice(i, 1, outside, { ...piece, text: piece.text!.slice(space.length) });
  }
  for (let i = list.length - 1; i >= 0; i--) {
    const piece = list[i]!;
    const closing = piece.marks.filter((m) => FLANKED.has(m.type.name) && !m.isInSet(list[i + 1]?.marks ?? []));
    const space = piece.text === null || closing.length === 0 ? "" : (/\s+$/u.exec(piece.text)?.[0] ?? "");
    if (!space) continue;
    const outside = { text: space, atom: null, marks: piece.marks.filter((m) => !closing.includes(m)) };
    if (space === piece.text) list[i] = outside;
    else list.splice(i, 1, { ...piece, text: piece.text!.slice(0, -space.length) }, outside);
    i++;
  }
  return list;
}

const sameMarks = (a: readonly Mark[], b: readonly Mark[]) => a.length === b.length && a.every((mark, i) => mark.eq(b[i]!));

// Text where each unit is marked: markup the serializer wrote, text the writer typed, or
// typed text inside a link's text.
interface Written {
  raw: string;
  kinds: Uint8Array;
  /** Where each emphasis stands, its delimiters included, by the reader's name for it. */
  emphasis: Span[];
}
interface Span {
  name: string;
  from: number;
  to: number;
}
const EMPHASIS: Readonly<Record<string, string>> = { strong: "StrongEmphasis", em: "Emphasis", strike: "Strikethrough", highlight: "Highlight" };
const MARKUP = 0;
const TEXT = 1;
const LINK_TEXT = 2;

// The pieces as Markdown with their marks' delimiters and the atoms' sources, the text
// not yet escaped.
function write(list: readonly Piece[]): Written {
  let raw = "";
  const stretches: number[] = [];
  const emphasis: Span[] = [];
  const put = (text: string, kind: number) => {
    raw += text;
    stretches.push(raw.length, kind);
  };
  let open: Mark[] = [];
  const closers: string[] = [];
  const starts: number[] = [];
  const close = (keep: number) => {
    for (let i = open.length - 1; i >= keep; i--) {
      put(closers[i]!, MARKUP);
      const name = EMPHASIS[open[i]!.type.name];
      if (name) emphasis.push({ name, from: starts[i]!, to: raw.length });
    }
    open = open.slice(0, keep);
    closers.length = starts.length = keep;
  };
  list.forEach((piece, index) => {
    // Marks stay open from the outermost in while the piece carries them; the rest close,
    // innermost first, and the piece's other marks open.
    let keep = 0;
    while (keep < open.length && open[keep]!.isInSet(piece.marks)) keep++;
    close(keep);
    for (const mark of piece.marks) {
      if (mark.isInSet(open)) continue;
      const [opening, closing] = delimiters(mark, list, index);
      starts.push(raw.length);
      put(opening, MARKUP);
      open.push(mark);
      closers.push(closing);
    }
    // A code span's text and a bare address are written as they are.
    const asTyped = piece.marks.some((m) => m.type.name === "code" || bareLink(m, list, index));
    const inLink = piece.marks.some((m) => m.type.name === "link");
    if (piece.text !== null) put(piece.text, asTyped ? MARKUP : inLink ? LINK_TEXT : TEXT);
    else put(atom(piece.atom!), MARKUP);
  });
  close(0);
  const kinds = new Uint8Array(raw.length);
  for (let i = 0, from = 0; i < stretches.length; i += 2) {
    kinds.fill(stretches[i + 1]!, from, stretches[i]!);
    from = stretches[i]!;
  }
  return { raw, kinds, emphasis };
}

// The text of the run of pieces from `index` that carries `mark`.
function markedText(mark: Mark, list: readonly Piece[], index: number): string {
  let start = index;
  while (start > 0 && mark.isInSet(list[start - 1]!.marks)) start--;
  let text = "";
  for (let i = start; i < list.length && mark.isInSet(list[i]!.marks); i++) text += list[i]!.text ?? "";
  return text;
}

// Whether `mark` is a link written as its bare address (one with no closing markup, made of
// an address typed or pasted bare) whose text is still that address.
function bareLink(mark: Mark, list: readonly Piece[], index: number): boolean {
  return mark.type.name === "link" && mark.attrs["close"] === "" && markedText(mark, list, index) === mark.attrs["href"];
}

// A mark's opening and closing delimiters. A bare address has none, unless its text changed;
// a code span's ticks are as written unless its text holds a run of as many, and a space
// pads them from a tick at its text's ends.
function delimiters(mark: Mark, list: readonly Piece[], index: number): [string, string] {
  if (mark.type.name === "link") {
    if (mark.attrs["close"] !== "") return ["[", mark.attrs["close"]];
    return bareLink(mark, list, index) ? ["", ""] : ["[", linkClose(mark.attrs["href"], mark.attrs["title"])];
  }
  const marker = mark.attrs["marker"] as string;
  if (mark.type.name !== "code") return [marker, marker];
  const text = markedText(mark, list, index);
  const runs = new Set(Array.from(text.matchAll(/`+/g), (run) => run[0].length));
  let ticks = marker.length;
  while (runs.has(ticks)) ticks++;
  const fence = "`".repeat(ticks);
  const pad = /^`|`$/.test(text) ? " " : "";
  return [fence + pad, pad + fence];
}

// The Markdown of an inline atom: its source, or for a task box one written as it now is.
function atom(node: Node): string {
  if (node.type.name !== "task_marker") return node.attrs["source"];
  const source = node.attrs["source"] as string;
  const checked = node.attrs["checked"] as boolean;
  if (/^\[[xX]\]$/.test(source) === checked) return source;
  return checked ? "[x]" : "[ ]";
}

const PUNCTUATION = /[!-/:-@[-`{-~]/;
const SPACE = /\s/u;
const WORD = /[\p{L}\p{N}]/u;
// What a "&" starts that reads as a character reference.
const ENTITY = /^&(?:#\d{1,7}|#[xX][\da-fA-F]{1,6}|[A-Za-z][A-Za-z\d]{1,31});/;
// What may follow a "<" that reads as HTML; and an autolink, which holds no white space.
const TAG_START = /^[A-Za-z/!?]/;
const AUTOLINK = /^(?:[a-z][-\w+.]+:[^\s>]+|[a-z\d.!#$%&'*+/=?^_`{|}~-]+@[a-z\d](?:[a-z\d-]{0,61}[a-z\d])?(?:\.[a-z\d](?:[a-z\d-]{0,61}[a-z\d])?)*)>/i;

// Block markup a line may start with, the character to escape in it captured: headings,
// quotes, fences, rules and HTML on any line; on the first line of a block any list item;
// on a later one the items that may break into a paragraph (not empty, numbered from 1),
// setext underlines, and on the second one a table's alignment row.
const ANY_LINE = [/^ {0,3}(#){1,6}(?=[ \t\n]|$)/, /^ {0,3}(>)/, /^ {0,3}([`~]){3}/, /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*(?:\n|$)/, /^ {0,3}(<)[A-Za-z/!?]/];
const FIRST_LINE = [/^ {0,3}([-+*])(?=[ \t\n]|$)/, /^ {0,3}\d{1,9}([.)])(?=[ \t\n]|$)/];
const LATER_LINE = [/^ {0,3}([-+*])[ \t]+\S/, /^ {0,3}1([.)])[ \t]+\S/, /^ {0,3}([=-])\1*[ \t]*(?:\n|$)/];
const ALIGNMENT_ROW = /^ {0,3}([|:-])[ \t]*:?-*:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*(?:\n|$)/;

// The cells of a table row as the reader counts them: split at pipes not escaped, outer ones left out.
const cellCount = (line: string) =>
  line
    .trim()
    .replace(/^\||(?<!\\)\|$/g, "")
    .split(/(?<!\\)\|/).length;

// Delimiter runs: whether one forms markup depends on the whole line, so typed ones are
// left as they are where the reader finds the same emphasis either way.
const DELIMITERS = new Set(["*", "_", "~", "="]);
const DELIMITED = new Set(["Emphasis", "StrongEmphasis", "Strikethrough", "Highlight"]);
const reader = parser.configure(markdownExtensions);

// The positions of `written` that need a backslash before them so that the typed text reads
// as text where it stands.
function escapes(written: Written, place: InlinePlace, prefixes: readonly string[]): Uint8Array {
  const { raw, kinds } = written;
  const out = new Uint8Array(raw.length);
  const typed = (i: number) => i >= 0 && i < raw.length && kinds[i] !== MARKUP;
  if (place === "block") lineStarts(raw, typed, prefixes, out);
  const delimiters: number[] = [];
  for (const found of raw.matchAll(/[\\[\]|&<*_~=]/g)) {
    const i = found.index;
    if (!typed(i)) continue;
    const c = found[0];
    const before = raw[i - 1] ?? " ";
    const after = raw[i + 1] ?? " ";
    let escape = false;
    if (c === "\\") escape = after === "\n" || PUNCTUATION.test(after);
    else if (c === "[") escape = true;
    else if (c === "]") escape = kinds[i] === LINK_TEXT;
    else if (c === "|") escape = place === "cell";
    else if (c === "&") escape = ENTITY.test(raw.slice(i, i + 40));
    else if (c === "<") escape = TAG_START.test(after) || AUTOLINK.test(raw.slice(i + 1, i + 4096));
    // Where a delimiter cannot take part in a run that opens or closes, whatever the rest.
    else if (c === "*") escape = !(SPACE.test(before) && SPACE.test(after));
    else if (c === "_") escape = !(SPACE.test(before) && SPACE.test(after)) && !(WORD.test(before) && WORD.test(after));
    else if (c === "~" || c === "=") escape = before === c || after === c;
    if (!escape || out[i]) continue;
    if (DELIMITERS.has(c)) delimiters.push(i);
    else out[i] = 1;
  }
  ticks(raw, typed, out);
  dollars(raw, typed, out);
  const active = delimiters.filter((i) => !inert(raw, typed, i));
  if (active.length > 0 && !sameEmphasis(withEscapes(raw, out), written.emphasis, out)) for (const i of active) out[i] = 1;
  return out;
}

// Whether the typed delimiter at `i` can neither open (no such delimiter after its run, or
// white space after it) nor close (none before its run, or white space before it): then it
// is text wherever it stands, which spares reading the line again while a run is typed.
// A run that markup delimiters join is never so.
function inert(raw: string, typed: (i: number) => boolean, i: number): boolean {
  const c = raw[i]!;
  let [start, end] = [i, i + 1];
  while (raw[start - 1] === c) if (!typed(--start)) return false;
  while (raw[end] === c) if (!typed(end++)) return false;
  const opens = raw.indexOf(c, end) >= 0 && end < raw.length && !SPACE.test(raw[end]!);
  const closes = start > 0 && raw.lastIndexOf(c, start - 1) >= 0 && !SPACE.test(raw[start - 1]!);
  return !opens && !closes;
}

// Marks the typed characters that would start block markup at the start of a line.
function lineStarts(raw: string, typed: (i: number) => boolean, prefixes: readonly string[], out: Uint8Array): void {
  let first = "";
  for (let i = 0, index = 0; i <= raw.length; index++) {
    const end = raw.indexOf("\n", i) + 1 || raw.length + 1;
    // A continuation line's prefix counts towards its indentation; a tab as four columns.
    const prefix = index > 0 ? (prefixes[index - 1] ?? "").replace(/\t/g, "    ") : "";
    const line = prefix + raw.slice(i, end);
    const rules = [...ANY_LINE, ...(index === 0 ? FIRST_LINE : LATER_LINE)];
    if (index === 0) first = line;
    if (index === 1 && line.includes("|") && first.includes("|") && cellCount(line) === cellCount(first)) rules.push(ALIGNMENT_ROW);
    for (const rule of rules) {
      const match = rule.exec(line);
      if (!match) continue;
      const where = i - prefix.length + match[0].indexOf(match[1]!, match[0].length - match[0].trimStart().length);
      if (where >= i && typed(where)) out[where] = 1;
    }
    i = end;
  }
}

// Whether the reader finds in `text` (`raw` with the escapes `out`) the emphasis `expected`
// (spans of `raw`), and no other.
function sameEmphasis(text: string, expected: readonly Span[], out: Uint8Array): boolean {
  const before = new Int32Array(out.length + 1);
  for (let i = 0; i < out.length; i++) before[i + 1] = before[i]! + (out[i] ? 1 : 0);
  const wanted = expected.map(({ name, from, to }) => `${name}:${from + before[from]!}:${to + before[to]!}`).sort();
  const found: string[] = [];
  reader.parse(text).iterate({
    enter: ({ name, from, to }) => void (DELIMITED.has(name) && found.push(`${name}:${from}:${to}`)),
  });
  return found.sort().join() === wanted.join();
}

// A run of typed ticks is escaped where a run as long follows it (it would open a code span
// up to there), or where other ticks touch it. Escaped, its ticks still close a span
// before them, each as a run of one.
function ticks(raw: string, typed: (i: number) => boolean, out: Uint8Array): void {
  const runs = Array.from(raw.matchAll(/`+/g), (run) => [run.index, run.index + run[0].length] as const);
  const later = new Map<number, number>();
  const add = (size: number, count = 1) => later.set(size, (later.get(size) ?? 0) + count);
  for (let r = runs.length - 1; r >= 0; r--) {
    let [from, to] = runs[r]!;
    // A tick the markup escapes ("\\`") stands apart from the ticks after it.
    const escapedTick = raw[from - 1] === "\\" && !typed(from - 1) && !typed(from);
    if (escapedTick) from++;
    const parts: Array<[number, number]> = [];
    for (let start = from; start < to;) {
      let end = start;
      while (end < to && typed(end) === typed(start)) end++;
      parts.push([start, end]);
      start = end;
    }
    for (const [start, end] of parts) {
      const size = end - start;
      if (!typed(start)) add(size);
      else if (parts.length > 1 || (later.get(size) ?? 0) > 0) {
        out.fill(1, start, end);
        add(1, size);
      } else add(size);
    }
    if (escapedTick) add(1);
  }
}

// A typed "$" is escaped where it would open a formula: before a character other than a
// space, with a dollar after it that would close it, as the formula reader finds them:
// from the right, the later dollars' escapes being known.
function dollars(raw: string, typed: (i: number) => boolean, out: Uint8Array): void {
  if (!raw.includes("$")) return;
  const n = raw.length;
  // first[k]: the first dollar a reader scanning from k meets, or -1.
  const first = new Int32Array(n + 2).fill(-1);
  const live = (i: number) => raw[i] === "$" && !out[i];
  for (let j = n - 1; j >= 0; j--) {
    if (raw[j] === "$" && typed(j)) out[j] = opens(j) ? 1 : 0;
    if (out[j]) first[j] = first[j + 1]!;
    else if (raw[j] === "\\") first[j] = first[Math.min(j + 2, n)]!;
    else first[j] = raw[j] === "$" ? j : first[j + 1]!;
  }
  // The reader scans from the character after a formula's first one: when that first one is
  // escaped, from the escaped character itself, as if it stood alone.
  function scan(content: number): number {
    if (content >= n) return -1;
    if (!out[content]) return first[Math.min(content + 1, n)]!;
    if (raw[content] === "$") return content;
    return raw[content] === "\\" ? first[Math.min(content + 2, n)]! : first[content + 1]!;
  }
  function opens(j: number): boolean {
    if (live(j + 1)) {
      const found = scan(j + 2);
      return found >= 0 && live(found + 1);
    }
    if (j + 1 >= n || SPACE.test(raw[j + 1]!)) return false;
    const found = scan(j + 1);
    return found >= 0 && !SPACE.test(raw[found - 1]!) && !live(found + 1);
  }
}

// `raw` with a backslash before each position `out` marks.
function withEscapes(raw: string, out: Uint8Array): string {
  let text = "";
  let from = 0;
  for (let i = 0; i < raw.length; i++) {
    if (!out[i]) continue;
    text += `${raw.slice(from, i)}\\`;
    from = i;
  }
  return text + raw.slice(from);
}

// `written` with its escapes, and in a block a first line indented enough to read as code
// starting with a character reference for its first space.
function escaped(written: Written, place: InlinePlace, prefixes: readonly string[]): string {
  const out = withEscapes(written.raw, escapes(written, place, prefixes));
  if (place !== "block" || written.kinds[0] !== TEXT) return out;
  const indent = /^[ \t]+/.exec(out)?.[0] ?? "";
  return indent.includes("\t") || indent.length >= 4 ? `&#${out.charCodeAt(0)};${out.slice(1)}` : out;
}
