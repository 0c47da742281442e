// From Markdown text to the writing view's document, with the source range of each
// top-level block beside it (the block map); the blocks stand in chunks (see chunks.ts).
// Containers are structure only when all they hold is, and a block only when it writes
// back to its own bytes; anything else keeps its source as an atom.
import { parser } from "@lezer/markdown";
import type { SyntaxNode, Tree } from "@lezer/common";
import type { Mark, Node } from "prosemirror-model";
import { markdownExtensions } from "../markdown";
import { chunked } from "./chunks";
import { type Definition, definitionOf, resolved } from "./definitions";
import { schema } from "./schema";
import { serializeBlock } from "./serialize";

export const markdownParser = parser.configure(markdownExtensions);

export interface Range {
  from: number;
  to: number;
}

export interface Built {
  doc: Node;
  /** The source range of each top-level block, in the order of the blocks. */
  ranges: Range[];
}

const MARKS: Record<string, string> = {
  Emphasis: "em",
  StrongEmphasis: "strong",
  Strikethrough: "strike",
  InlineCode: "code",
  Highlight: "highlight",
};
const ALERT = /^\[!(note|tip|important|warning|caution)\]$/i;
// Front matter at the very start: "---" up to "---" or "...", or "+++" up to "+++", the
// first line inside not blank.
const FRONT_MATTER = /^(?:---[ \t]*\n(?![ \t]*\n)[^]*?\n(?:---|\.\.\.)|\+\+\+[ \t]*\n(?![ \t]*\n)[^]*?\n\+\+\+)[ \t]*(?=\n|$)/;
const TEXTBLOCK_PARTS = new Set(["HeaderMark", "QuoteMark"]);
// The HTML elements that have no end tag.
const VOID = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);

/** Top-level blocks and their source ranges, in order. */
export type Blocks = { blocks: Node[]; ranges: Range[] };

/** The document of `text`; an empty text is one empty paragraph. */
export function build(text: string): Built {
  return docOf(buildBlocks(text));
}

/** How a text is built besides its own bytes. */
export interface BuildContext {
  /** The link definitions before it, which reference pictures find their addresses among besides its own. */
  definitions?: ReadonlyMap<string, Definition>;
  /** Whether it begins the document, where front matter may stand (true without). */
  atStart?: boolean;
}

/**
 * `build` in steps, awaiting `pause` after each stretch of about SLICE_MS of work, so that
 * the page goes on answering while a long text is built. Rejects as `pause` does.
 */
export async function buildInSteps(text: string, pause: () => Promise<void>): Promise<Built> {
  return docOf(await blocksInSteps(text, pause));
}

/** `buildBlocks` in steps, as `buildInSteps` builds, of a text that stands in `context`. */
export async function blocksInSteps(text: string, pause: () => Promise<void>, context: BuildContext = {}): Promise<Blocks> {
  const steps = building(text, context.definitions, context.atStart);
  let since = performance.now();
  for (let count = 0; ; count++) {
    const step = steps.next();
    if (step.done) return step.value;
    if (count % 64 === 0 && performance.now() - since > SLICE_MS) {
      await pause();
      since = performance.now();
    }
  }
}

// The longest stretch of building between two pauses.
const SLICE_MS = 8;

/** The document of `blocks`, in chunks. */
export const docOf = ({ blocks, ranges }: Blocks): Built => ({ doc: schema.node("doc", null, chunked(blocks)), ranges });

/**
 * The top-level blocks of `text` and their source ranges, as `build` has them; a reference
 * picture finds its address among `definitions` besides the text's own.
 */
export function buildBlocks(text: string, definitions?: ReadonlyMap<string, Definition>): Blocks {
  const steps = building(text, definitions);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// The work of `buildBlocks`, stopping after each step: each step of the parse, then each
// top-level block built.
function* building(text: string, known?: ReadonlyMap<string, Definition>, atStart = true): Generator<void, Blocks> {
  const blocks: Node[] = [];
  const ranges: Range[] = [];
  // Front matter keeps its source, and the parse begins after it.
  const front = atStart ? (FRONT_MATTER.exec(text)?.[0].length ?? 0) : 0;
  if (front > 0) {
    blocks.push(schema.node("raw_block", { source: text.slice(0, front), kind: "FrontMatter" }));
    ranges.push({ from: 0, to: front });
  }
  // The parser reads the front matter as blank lines, so offsets stay those of the text.
  const parse = markdownParser.startParse(text.slice(0, front).replace(/[^\n]/g, " ") + text.slice(front));
  let tree: Tree | null;
  while (!(tree = parse.advance())) yield;
  const builder = new Builder(text, definitionsOf(text, tree, known));
  for (let child = tree.topNode.firstChild; child; child = child.nextSibling) {
    blocks.push(builder.block(child, true));
    ranges.push({ from: child.from, to: child.to });
    yield;
  }
  if (blocks.length === 0) return { blocks: [schema.node("paragraph")], ranges: [{ from: text.length, to: text.length }] };
  return { blocks, ranges };
}

// The link definitions of the parsed `text`, the first of a label holding, after `known`.
function definitionsOf(text: string, tree: Tree, known?: ReadonlyMap<string, Definition>): ReadonlyMap<string, Definition> {
  const found = new Map(known);
  for (let child = tree.topNode.firstChild; child; child = child.nextSibling) {
    const definition = child.name === "LinkReference" ? definitionOf(text.slice(child.from, child.to)) : null;
    if (definition && !found.has(definition.label)) found.set(definition.label, definition.definition);
  }
  return found;
}

function children(node: SyntaxNode): SyntaxNode[] {
  const out: SyntaxNode[] = [];
  for (let child = node.firstChild; child; child = child.nextSibling) out.push(child);
  return out;
}

/** The deepest nesting of blocks the view builds as structure. */
const MAX_DEPTH = 127;

class Builder {
  private depth = 0;

  constructor(
    private readonly text: string,
    private readonly definitions: ReadonlyMap<string, Definition>,
  ) {}

  private raw(node: SyntaxNode): Node {
    return schema.node("raw_block", { source: this.text.slice(node.from, node.to), kind: node.name });
  }

  // A top-level block as structure only when writing it again gives its bytes exactly;
  // else it keeps its source.
  block(node: SyntaxNode, top: boolean): Node {
    const built = this.structured(node, top);
    if (built && serializeBlock(built) === this.text.slice(node.from, node.to)) return built;
    return this.raw(node);
  }

  // The node as structure, or null when some part of it is not. Past the nesting the core
  // reads (127 blocks inside one another, a paragraph counted) a block keeps its source:
  // the core refuses such a text, so it is no structure to edit.
  private structured(node: SyntaxNode, top: boolean): Node | null {
    if (this.depth >= MAX_DEPTH) return null;
    this.depth++;
    try {
      return this.structuredNode(node, top);
    } finally {
      this.depth--;
    }
  }

  private structuredNode(node: SyntaxNode, top: boolean): Node | null {
    const name = node.name;
    if (name === "Paragraph" && top) {
      const special = this.topParagraph(node);
      if (special) return special;
    }
    if (name === "Paragraph" || name === "Task") {
      return schema.node("paragraph", { prefixes: top ? this.prefixes(node) : [] }, this.inline(node, node.from, node.to));
    }
    const atx = /^ATXHeading([1-6])$/.exec(name);
    if (atx) return this.atxHeading(node, Number(atx[1]));
    const setext = /^SetextHeading([12])$/.exec(name);
    if (setext && top) {
      const mark = node.lastChild;
      if (!mark || mark.name !== "HeaderMark") return null;
      const end = this.text.lastIndexOf("\n", mark.from);
      return schema.node("heading", { level: Number(setext[1]), open: "", close: this.text.slice(end, node.to) }, this.inline(node, node.from, end));
    }
    if (name === "FencedCode" && top) return this.fencedCode(node);
    if (name === "Table" && top) return this.table(node);
    if (name === "HorizontalRule") return schema.node("horizontal_rule", { source: this.text.slice(node.from, node.to) });
    if (name === "Blockquote") return this.quote(node);
    if (name === "FootnoteDefinition" && top) return this.container(node, "footnote", null);
    if (name === "BulletList" || name === "OrderedList") return this.list(node);
    return null;
  }

  private atxHeading(node: SyntaxNode, level: number): Node | null {
    const marks = children(node).filter((c) => c.name === "HeaderMark");
    const first = marks[0];
    if (!first || this.text.slice(node.from, node.to).includes("\n")) return null;
    let from = first.to;
    while (from < node.to && (this.text[from] === " " || this.text[from] === "\t")) from++;
    let to = node.to;
    const last = marks.length > 1 ? marks[marks.length - 1] : undefined;
    if (last) {
      to = last.from;
      while (to > from && (this.text[to - 1] === " " || this.text[to - 1] === "\t")) to--;
    }
    if (from > to) to = from;
    return schema.node("heading", { level, open: this.text.slice(node.from, from), close: this.text.slice(to, node.to) }, this.inline(node, from, to));
  }

  private fencedCode(node: SyntaxNode): Node | null {
    const source = this.text.slice(node.from, node.to);
    const firstBreak = source.indexOf("\n");
    if (firstBreak < 0) return null;
    const lastBreak = source.lastIndexOf("\n");
    const closing = source.slice(lastBreak + 1);
    const fence = /^ {0,3}(`{3,}|~{3,})/.exec(source)?.[1] ?? "";
    const closed = lastBreak > firstBreak && closing.trim().startsWith(fence) && /^ {0,3}[`~]+[ \t]*$/.test(closing);
    const body = closed ? source.slice(firstBreak + 1, lastBreak) : source.slice(firstBreak + 1);
    if (/^ {1,3}[`~]/.test(source)) return null;
    return schema.node("code_block", { open: source.slice(0, firstBreak), close: closed ? closing : null }, body ? schema.text(body) : []);
  }

  private table(node: SyntaxNode): Node | null {
    const parts = children(node);
    const header = parts[0];
    const delimiter = parts[1];
    if (!header || header.name !== "TableHeader" || !delimiter || delimiter.name !== "TableDelimiter") return null;
    const align = this.text
      .slice(delimiter.from, delimiter.to)
      .replace(/^\s*\|/, "")
      .replace(/\|\s*$/, "")
      .split("|")
      .map((spec) => {
        const trimmed = spec.trim();
        const left = trimmed.startsWith(":");
        const right = trimmed.endsWith(":");
        return left && right ? "center" : right ? "right" : left ? "left" : null;
      });
    const rows: Node[] = [this.row(header, "", true, align)];
    let end = delimiter.to;
    for (const row of parts.slice(2)) {
      if (row.name !== "TableRow") return null;
      rows.push(this.row(row, this.text.slice(end, row.from), false, align));
      end = row.to;
    }
    return schema.node("table", { delimiter: this.text.slice(header.to, delimiter.to) }, rows);
  }

  // A table row: a cell for each stretch between pipes, and for text before the first pipe
  // or after the last one. A cell's text is what the parser read as its content; an empty
  // cell's text goes after the space that follows its pipe.
  private row(row: SyntaxNode, before: string, header: boolean, align: ReadonlyArray<string | null>): Node {
    const parts = children(row);
    const pipes = parts.filter((part) => part.name === "TableDelimiter");
    const cells: Node[] = [];
    let end = row.from;
    const stretches = [row.from, ...pipes.flatMap((pipe) => [pipe.from, pipe.to]), row.to];
    for (let i = 0; i < stretches.length; i += 2) {
      const [from, to] = [stretches[i] as number, stretches[i + 1] as number];
      const content = parts.find((part) => part.name === "TableCell" && part.from >= from && part.to <= to);
      const betweenPipes = i > 0 && i < stretches.length - 2;
      if (!content && !betweenPipes) continue;
      const start = content ? content.from : from < to && this.text[from] === " " ? from + 1 : from;
      const stop = content ? content.to : start;
      cells.push(
        schema.node(
          "table_cell",
          { open: this.text.slice(end, start), header, align: align[cells.length] ?? null },
          content ? this.inline(content, start, stop) : [],
        ),
      );
      end = stop;
    }
    return schema.node("table_row", { before, close: this.text.slice(end, row.to), header }, cells);
  }

  // A top-level paragraph that is "[toc]" alone, or display math between "\[" and "\]"
  // lines; else null.
  private topParagraph(node: SyntaxNode): Node | null {
    const source = this.text.slice(node.from, node.to);
    const trimmed = source.trimEnd();
    if (trimmed.toLowerCase() === "[toc]") return schema.node("toc", { source });
    const inner = trimmed.slice(2, -2);
    if (trimmed.length >= 4 && trimmed.startsWith("\\[") && trimmed.endsWith("\\]") && inner.includes("\n")) {
      return schema.node("paragraph", { prefixes: [] }, [schema.node("math", { source, tex: inner, display: true })]);
    }
    return null;
  }

  private container(node: SyntaxNode, type: "blockquote" | "list_item" | "footnote", marker: string | null): Node | null {
    const blocks: Node[] = [];
    let label = "";
    for (const child of children(node)) {
      if (child.name === "QuoteMark" || child.name === "ListMark") continue;
      if (child.name === "FootnoteLabel") {
        label = this.text.slice(child.from, child.to);
        continue;
      }
      const inner = this.structured(child, false);
      if (!inner) return null;
      blocks.push(inner);
    }
    if (blocks.length === 0) return null;
    if (type === "footnote") return schema.node(type, { label: label.replace(/^\[\^|\]:[ \t]?$/g, ""), open: label }, blocks);
    return schema.node(type, type === "list_item" ? { marker } : null, blocks);
  }

  // A quote; an alert when its first line is a marker such as "[!NOTE]" alone.
  private quote(node: SyntaxNode): Node | null {
    const quote = this.container(node, "blockquote", null);
    const first = quote?.firstChild;
    const marker = first?.type.name === "paragraph" ? first.firstChild : null;
    const kind = marker?.type.name === "raw_inline" ? ALERT.exec(marker.attrs["source"])?.[1] : undefined;
    if (!quote || !first || !marker || !kind) return quote;
    const rest = first.content.cut(marker.nodeSize);
    const alert = kind.toLowerCase();
    const source = marker.attrs["source"] as string;
    if (rest.size === 0) {
      // The marker is a paragraph of its own: a blank quote line follows it.
      if (quote.childCount < 2) return quote;
      return schema.node("blockquote", { alert, marker: `${source}\n` }, quote.content.cut(first.nodeSize));
    }
    const text = rest.firstChild;
    if (!text?.isText || !text.text?.startsWith("\n")) return quote;
    const body = rest.cut(1);
    return schema.node("blockquote", { alert, marker: source }, quote.content.replaceChild(0, first.copy(body)));
  }

  private list(node: SyntaxNode): Node | null {
    const items: Node[] = [];
    for (const item of children(node)) {
      // In a quote the marks of the lines stand between the items.
      if (item.name === "QuoteMark") continue;
      const first = item.firstChild;
      const content = first?.nextSibling;
      if (!first || first.name !== "ListMark") return null;
      if (!content) {
        items.push(schema.node("list_item", { marker: this.text.slice(item.from, item.to) }, [schema.node("paragraph")]));
        continue;
      }
      const marker = this.text.slice(item.from, content.from);
      if (marker.includes("\n") || marker.length > first.to - item.from + 4) return null;
      const built = this.container(item, "list_item", marker);
      if (!built) return null;
      items.push(built);
    }
    const source = this.text.slice(node.from, node.to);
    const loose = /\n[ \t>]*\n/.test(source);
    return schema.node(node.name === "BulletList" ? "bullet_list" : "ordered_list", { loose }, items);
  }

  // The prefix of each continuation line of a textblock: its leading white space.
  private prefixes(node: SyntaxNode): string[] {
    const out: string[] = [];
    const source = this.text.slice(node.from, node.to);
    for (const match of source.matchAll(/\n([ \t]*)/g)) out.push(match[1] as string);
    return out;
  }

  // The inline content between `from` and `to` of a textblock node.
  private inline(block: SyntaxNode, from: number, to: number): Node[] {
    const out: Node[] = [];
    this.inlineInto(out, block, from, to, []);
    return out;
  }

  private inlineInto(out: Node[], parent: SyntaxNode, from: number, to: number, marks: readonly Mark[]): void {
    let at = from;
    const list = children(parent);
    for (let index = 0; index < list.length; index++) {
      const child = list[index]!;
      if (child.to <= from || child.from >= to || TEXTBLOCK_PARTS.has(child.name)) continue;
      this.plain(out, at, child.from, marks);
      at = child.to;
      const closing = child.name === "HTMLTag" ? this.closingTag(list, index, to) : -1;
      if (closing >= 0) {
        // An element written inline with its end tag on the same line is one atom, drawn whole.
        at = list[closing]!.to;
        out.push(schema.node("raw_inline", { source: this.text.slice(child.from, at), kind: "HTMLInline" }, undefined, marks));
        index = closing;
        continue;
      }
      const markName = MARKS[child.name];
      const parts = children(child);
      const open = parts[0];
      const close = parts[parts.length - 1];
      // A mark may run over lines: their prefixes are taken out of its text.
      const plainInside = markName && open && close && parts.length >= 2;
      const target = child.name === "Link" || child.name === "Image" ? this.destination(child) : null;
      if (child.name === "FootnoteReference") {
        const source = this.text.slice(child.from, child.to);
        out.push(schema.node("footnote_ref", { source, label: source.slice(2, -1) }, undefined, marks));
      } else if (child.name === "InlineMath" || child.name === "DisplayMath") {
        const mark = parts[0];
        const size = mark ? mark.to - mark.from : 1;
        const source = this.text.slice(child.from, child.to);
        const tex = source.slice(size, source.length - size);
        out.push(schema.node("math", { source, tex, display: child.name === "DisplayMath" }, undefined, marks));
      } else if (child.name === "TaskMarker") {
        const source = this.text.slice(child.from, child.to);
        out.push(schema.node("task_marker", { checked: source !== "[ ]", source }, undefined, marks));
      } else if (target && child.name === "Image") {
        const { src, alt, title } = target;
        out.push(schema.node("image", { source: this.text.slice(child.from, child.to), src, alt, title }, undefined, marks));
      } else if (child.name === "Image" && resolved(this.text.slice(child.from, child.to), this.definitions)) {
        // A reference picture: its address is its definition's.
        const source = this.text.slice(child.from, child.to);
        const { text, definition } = resolved(source, this.definitions)!;
        out.push(schema.node("image", { source, src: definition.href, alt: text, title: definition.title }, undefined, marks));
      } else if (target && open && !this.text.slice(target.textTo, child.to).includes("\n")) {
        // A link's text may run over lines (their prefixes are the block's), its destination not.
        const close = this.text.slice(target.textTo, child.to);
        const link = schema.marks["link"]!.create({ href: target.src, title: target.title, close });
        this.inlineInto(out, child, open.to, target.textTo, marks.concat(link));
      } else if (plainInside && markName) {
        const mark = schema.marks[markName]!.create({ marker: this.text.slice(open.from, open.to) });
        const inner = marks.concat(mark);
        if (markName === "code") this.plain(out, open.to, close.from, inner);
        else this.inlineInto(out, child, open.to, close.from, inner);
      } else {
        out.push(schema.node("raw_inline", { source: this.text.slice(child.from, child.to), kind: child.name }, undefined, marks));
      }
    }
    this.plain(out, at, to, marks);
  }

  // The index in `list` of the end tag that closes the start tag at `index`, on its line
  // and before `to`, elements of the same name inside it counted; -1 when there is none.
  private closingTag(list: readonly SyntaxNode[], index: number, to: number): number {
    const open = /^<([A-Za-z][A-Za-z0-9-]*)(?:\s[^]*)?(?<!\/)>$/.exec(this.text.slice(list[index]!.from, list[index]!.to));
    const name = open?.[1]?.toLowerCase();
    if (!name || VOID.has(name)) return -1;
    let depth = 0;
    for (let i = index + 1; i < list.length && list[i]!.to <= to; i++) {
      const node = list[i]!;
      if (this.text.slice(list[index]!.to, node.from).includes("\n")) return -1;
      if (node.name !== "HTMLTag") continue;
      const tag = /^<(\/?)([A-Za-z][A-Za-z0-9-]*)/.exec(this.text.slice(node.from, node.to));
      if (tag?.[2]?.toLowerCase() !== name) continue;
      if (!tag[1]) depth++;
      else if (depth-- === 0) return i;
    }
    return -1;
  }

  // An inline link's or image's destination, title, text and where its text ends; null
  // for the reference forms, whose destination stands elsewhere.
  private destination(node: SyntaxNode): { src: string; title: string; alt: string; textTo: number } | null {
    const parts = children(node);
    const marks = parts.filter((part) => part.name === "LinkMark");
    const close = marks.find((mark) => this.text.slice(mark.from, mark.to) === "]");
    const paren = close?.nextSibling;
    if (!close || !paren || paren.name !== "LinkMark" || this.text.slice(paren.from, paren.to) !== "(") return null;
    const url = parts.find((part) => part.name === "URL");
    const title = parts.find((part) => part.name === "LinkTitle");
    const src = url ? this.text.slice(url.from, url.to).replace(/^<(.*)>$/, "$1") : "";
    const opener = marks[0] as SyntaxNode;
    return {
      src,
      title: title ? this.text.slice(title.from + 1, title.to - 1) : "",
      alt: this.text.slice(opener.to, close.from),
      textTo: close.from,
    };
  }

  // Text with the marks of continuation lines taken out ("> " and leading white space).
  private plain(out: Node[], from: number, to: number, marks: readonly Mark[]): void {
    if (to <= from) return;
    // Text after a hard break starts with its line's prefix too. A code span's lines lose
    // theirs as well: the reader takes a paragraph's lines without their indent.
    const lineStart = this.text[from - 1] === "\n";
    const text = (lineStart ? `\n${this.text.slice(from, to)}` : this.text.slice(from, to))
      .replace(/\n(?:[ \t]*>[ \t]?)*[ \t]*/g, "\n")
      .slice(lineStart ? 1 : 0);
    if (text) out.push(schema.text(text, marks));
  }
}
