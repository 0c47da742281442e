// The source view's Markdown parse, cut into sections of about 2,000 units at quiet lines,
// so that an edit parses again only the section it falls in and the document's tree is
// put together from the sections kept. The Markdown parser's own incremental parse walks
// every top-level block of the text after each edit, which on a long document costs more
// than a keystroke may.
//
// A section starts at a line that follows a blank line, is not indented and is no list
// item, so that no block before it can go on into it: lists, quotes and notes end there,
// and a list is never joined with one before. A section whose last block still runs over
// its closing blank lines (an open fence, a raw HTML block of the kinds that span blank
// lines) is parsed again together with the text after it. So the tree holds the same
// blocks a parse of the whole text gives, each section's under a document node of its own:
// a walk over the blocks (the highlighter's, after each key) steps over a whole section
// outside the range it wants, where it would have to enter every block of a node without
// a name.
//
// In an editor, text far from the view is left unparsed, as one section with no blocks,
// until it comes near the view: a long document opened or scrolled to its middle parses
// what the writer sees, not everything before it.
import { ParseContext } from "@codemirror/language";
import type { Text } from "@codemirror/state";
import { type Input, type NodeType, Parser, type PartialParse, Tree, TreeFragment } from "@lezer/common";

/** A section: its range in the text, and the tree of its text alone. */
interface Section {
  from: number;
  to: number;
  tree: Tree;
  /** Whether it ends where a section may start, rather than at the text's end. */
  cut: boolean;
  /** Whether it was left unparsed, far from the view. */
  skipped?: boolean;
}

/** What a parse needs of the editor it runs in: where its view stands, and the note of text left unparsed. */
export interface ViewContext {
  readonly viewport: { readonly from: number; readonly to: number };
  skipUntilInView(from: number, to: number): void;
}

/** The sections of each tree this parser made, by the tree. */
const sectionsOf = new WeakMap<Tree, readonly Section[]>();

/** The length a fresh section grows to before it ends at the next quiet line. */
const SECTION_LENGTH = 2048;

/** How far from the view text is parsed. */
const NEAR_VIEW = 20_000;

const LIST_ITEM = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t\r]|$)/;
const BLANK = /^[ \t\r]*$/;
// A line that may open a block running on over blank lines: a fence, or raw HTML of the
// kinds that end only at their closing mark.
const RUNS_ON = /^ {0,3}(?:`{3}|~{3}|<(?:script|pre|style|textarea)(?=[\s>]|$)|<!--|<\?|<![A-Za-z]|<!\[CDATA\[)/i;

export class SectionedParser extends Parser {
  private readonly documentType: NodeType;

  /** `context` is the editor's parse in progress, none for a parse of the whole text. */
  constructor(
    private readonly inner: Parser,
    private readonly context: () => ViewContext | null = () => ParseContext.get(),
  ) {
    super();
    this.documentType = inner.parse("").type;
  }

  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    // A parse of part of a text (a nested language's) has no use for sections.
    if (ranges.length !== 1 || ranges[0]!.from !== 0 || ranges[0]!.to !== input.length) {
      return this.inner.startParse(input, fragments, ranges);
    }
    return new SectionedParse(this.inner, this.documentType, input, fragments, this.context());
  }
}

class SectionedParse implements PartialParse {
  parsedPos = 0;
  stoppedAt: number | null = null;
  private readonly sections: Section[] = [];
  /** The earlier sections whose text is unchanged, at their places in this text, in order. */
  private readonly kept: Section[];
  private next = 0;

  constructor(
    private readonly inner: Parser,
    private readonly documentType: NodeType,
    private readonly input: Input,
    private readonly fragments: readonly TreeFragment[],
    private readonly view: ViewContext | null,
  ) {
    this.kept = keptSections(fragments);
  }

  advance(): Tree | null {
    const end = Math.min(this.stoppedAt ?? this.input.length, this.input.length);
    for (let kept = this.keptAt(this.parsedPos); kept && this.parsedPos < end; kept = this.keptAt(this.parsedPos)) {
      this.add(kept);
    }
    if (this.parsedPos < end) this.add(this.skipFrom(this.parsedPos, end) ?? this.parseFrom(this.parsedPos));
    return this.parsedPos >= end ? this.finish() : null;
  }

  /**
   * A section with no blocks for the text from `from` that lies far from the view, which
   * the editor parses once it comes near; null for text to parse now. It ends where the
   * next kept section starts, and before the view at a quiet line before the first line
   * that may open a block running on over blank lines, as the text after such a line is
   * read by it.
   */
  private skipFrom(from: number, end: number): Section | null {
    if (!this.view) return null;
    const { viewport } = this.view;
    let to = from;
    if (from > viewport.to + NEAR_VIEW) to = end;
    else if (from < viewport.from - NEAR_VIEW) to = this.quietBefore(from, viewport.from - NEAR_VIEW);
    // Sections parsed before are kept, wherever they lie.
    to = Math.min(to, this.kept[this.next]?.from ?? to);
    if (to <= from) return null;
    this.view.skipUntilInView(from, to);
    return { from, to, tree: new Tree(this.documentType, [], [], to - from), cut: to < this.input.length, skipped: true };
  }

  /**
   * The last place past `from` and before `limit` where a section may start with no line
   * from `from` on that may open a block running on over blank lines; `from` for none.
   */
  private quietBefore(from: number, limit: number): number {
    const text = this.input.read(from, limit);
    let quiet = from;
    let blankBefore = false;
    // The last line, cut off by the limit, is not looked at.
    for (let start = 0, newline = text.indexOf("\n"); newline >= 0; start = newline + 1, newline = text.indexOf("\n", start)) {
      const line = text.slice(start, newline);
      if (RUNS_ON.test(line)) break;
      if (start > 0 && blankBefore && opensSection(line)) quiet = from + start;
      blankBefore = BLANK.test(line);
    }
    return quiet;
  }

  stopAt(pos: number): void {
    this.stoppedAt = pos;
  }

  private add(section: Section): void {
    this.sections.push(section);
    this.parsedPos = section.to;
  }

  private finish(): Tree {
    const tree = new Tree(
      this.documentType,
      this.sections.map((section) => section.tree),
      this.sections.map((section) => section.from),
      this.parsedPos,
    );
    sectionsOf.set(tree, this.sections);
    return tree;
  }

  /** The kept section starting at `pos` that still ends at the text's end or where a section may start. */
  private keptAt(pos: number): Section | null {
    while (this.next < this.kept.length && this.kept[this.next]!.from < pos) this.next++;
    const kept = this.kept[this.next];
    if (!kept || kept.from !== pos) return null;
    if (kept.to === this.input.length) return { ...kept, cut: false };
    // Its own last line, blank, is unchanged; the line after it may not be.
    return kept.cut && opensSection(this.input.read(kept.to, Math.min(this.input.length, kept.to + 16))) ? kept : null;
  }

  /**
   * A fresh section from `from`: to the first section start past its length or at a kept
   * section, and further on while its last block runs on over the blank lines that end it.
   * The blocks of earlier sections whose text is unchanged are reused where they fit, so
   * that a long section (an open fence, say) costs little to parse again.
   */
  private parseFrom(from: number): Section {
    for (let length = SECTION_LENGTH, to = from; ; length *= 2) {
      to = this.sectionEnd(to, from + length);
      const text = this.input.read(from, to);
      const tree = this.inner.parse(text, this.earlierBlocks(from, to));
      const cut = to < this.input.length;
      if (!cut || closed(tree, text)) {
        return { from, to, cut, tree };
      }
    }
  }

  /**
   * The unchanged parts of earlier sections in the text from `from` to `to`, as fragments
   * of a parse of that text alone.
   */
  private earlierBlocks(from: number, to: number): TreeFragment[] {
    const blocks: TreeFragment[] = [];
    for (const fragment of this.fragments) {
      for (const section of sectionsOf.get(fragment.tree) ?? []) {
        if (section.skipped) continue;
        const start = Math.max(fragment.from, section.from - fragment.offset, from);
        const end = Math.min(fragment.to, section.to - fragment.offset, to);
        if (start >= end) continue;
        blocks.push(new TreeFragment(start - from, end - from, section.tree, from + fragment.offset - section.from, true, true));
      }
    }
    return blocks.sort((a, b) => a.from - b.from);
  }

  /**
   * The first place after `from` (a section's start, or an end found before for the same
   * section) where a section may start, at or past `least` or where a kept section starts;
   * else the text's end.
   */
  private sectionEnd(from: number, least: number): number {
    const length = this.input.length;
    for (let window = Math.max(SECTION_LENGTH, 2 * (least - from)); ; window *= 2) {
      const to = Math.min(length, from + window);
      const text = this.input.read(from, to);
      let kept = this.next;
      let blankBefore = false;
      for (let start = 0; ;) {
        const newline = text.indexOf("\n", start);
        // A line cut off by the window's end is read again in a larger one.
        if (newline < 0 && to < length) break;
        const line = text.slice(start, newline < 0 ? text.length : newline);
        const pos = from + start;
        if (start > 0 && blankBefore && opensSection(line)) {
          while (kept < this.kept.length && this.kept[kept]!.from < pos) kept++;
          if (pos >= least || this.kept[kept]?.from === pos) return pos;
        }
        if (newline < 0) return length;
        blankBefore = BLANK.test(line);
        start = newline + 1;
      }
    }
  }
}

/** The earlier sections that lie wholly in a fragment (text unchanged), moved to this text. */
function keptSections(fragments: readonly TreeFragment[]): Section[] {
  const kept: Section[] = [];
  for (const fragment of fragments) {
    for (const section of sectionsOf.get(fragment.tree) ?? []) {
      const from = section.from - fragment.offset;
      const to = section.to - fragment.offset;
      if (from >= fragment.from && to <= fragment.to) kept.push({ ...section, from, to });
    }
  }
  kept.sort((a, b) => a.from - b.from);
  return kept;
}

/**
 * Whether a section may start with the line that `text` begins (after a blank line): one
 * that is not blank, not indented and no list item, which no block before it goes on into.
 */
function opensSection(text: string): boolean {
  const newline = text.indexOf("\n");
  const line = newline < 0 ? text : text.slice(0, newline);
  return line !== "" && !BLANK.test(line[0]!) && !LIST_ITEM.test(line);
}

/**
 * Where the first line after the line of `pos` that could open a section starts in `doc`, or
 * the text's end: no block that holds the line of `pos` goes on past it.
 */
export function quietLineAfter(doc: Text, pos: number): number {
  let blankBefore = BLANK.test(doc.lineAt(pos).text);
  for (let number = doc.lineAt(pos).number + 1; number <= doc.lines; number++) {
    const line = doc.line(number);
    if (blankBefore && opensSection(line.text)) return line.from;
    blankBefore = BLANK.test(line.text);
  }
  return doc.length;
}

/** Whether no block of a section's tree runs on past the last line of its text that is not blank. */
function closed(tree: Tree, text: string): boolean {
  let contentEnd = text.length;
  while (contentEnd > 0) {
    const start = text.lastIndexOf("\n", contentEnd - 1) + 1;
    if (!BLANK.test(text.slice(start, contentEnd))) break;
    contentEnd = Math.max(0, start - 1);
  }
  const last = tree.topNode.lastChild;
  return !last || last.to <= contentEnd;
}
