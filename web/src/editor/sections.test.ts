import { type Input, Parser, type PartialParse, type Tree, TreeFragment } from "@lezer/common";
import { markdown } from "@codemirror/lang-markdown";
import { describe, expect, it } from "vitest";
import { commonmark, gfm } from "../testing/commonmark";
import { markdownExtensions } from "./markdown";
import { SectionedParser } from "./sections";

const inner = markdown({ extensions: markdownExtensions }).language.parser;

// The inner parser, counting the text it is given.
class Counting extends Parser {
  parsed = 0;
  createParse(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): PartialParse {
    this.parsed += input.length;
    return inner.startParse(input, fragments, ranges);
  }
}

// Every node a reader sees, by name and range, but for the document nodes of sections.
function nodes(tree: Tree): string[] {
  const out: string[] = [];
  tree.iterate({
    enter: (node) => {
      if (node.name !== "Document" || out.length === 0) out.push(`${node.name} ${node.from}-${node.to}`);
    },
  });
  return out;
}

// The nodes a walk over the top of the tree steps over.
function topLevel(tree: Tree): number {
  const cursor = tree.cursor();
  let count = 0;
  if (cursor.firstChild())
    do count++;
    while (cursor.nextSibling());
  return count;
}

// A text edited step by step, parsed again after each step from the last tree.
class Edited {
  private fragments: readonly TreeFragment[];
  tree: Tree;

  constructor(
    readonly parser: Parser,
    public text: string,
  ) {
    this.tree = parser.parse(text);
    this.fragments = TreeFragment.addTree(this.tree);
  }

  edit(from: number, to: number, insert: string): void {
    this.text = this.text.slice(0, from) + insert + this.text.slice(to);
    const fragments = TreeFragment.applyChanges(this.fragments, [{ fromA: from, toA: to, fromB: from, toB: from + insert.length }]);
    this.tree = this.parser.parse(this.text, fragments);
    this.fragments = TreeFragment.addTree(this.tree, fragments);
  }
}

// A generator of the same numbers every run.
function numbers(seed: number): (below: number) => number {
  let state = seed;
  return (below) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % below;
  };
}

const everyExample = [...commonmark, ...gfm].map(([, text]) => text).join("\n\n");

describe("the sectioned Markdown parse", () => {
  it.each([
    ["every spec example, one after another", everyExample],
    ["an open fence early on", "Para\n\n```\ncode\n\nmore\n\n" + "Text.\n\n".repeat(2000)],
    ["raw HTML that spans blank lines", "<pre>\n\nin\n\n" + "Text.\n\n".repeat(600) + "</pre>\n\nafter\n"],
    ["a comment left open", "<!--\n\n" + "Text.\n\n".repeat(600)],
    ["a loose list longer than a section", "- item\n\n".repeat(1000) + "1. one\n\n".repeat(1000)],
    ["lists and notes broken by blank lines", "- a\n\n  b\n\n- c\n\n[^1]: note\n\n    more\n\nText\n\n".repeat(300)],
    ["lines ending in CR LF", "# Head\r\n\r\nText *a*\r\n\r\n- item\r\n\r\n".repeat(500)],
    ["a loose list of empty items with CR LF", "Text\r\n\r\n" + "-\r\n\r\n".repeat(1500)],
    ["an empty text", ""],
  ])("gives the blocks a whole parse gives: %s", (_name, text) => {
    expect(nodes(new SectionedParser(inner).parse(text))).toEqual(nodes(inner.parse(text)));
  });

  it("gives the blocks of a whole parse after every edit", () => {
    const random = numbers(7);
    const edited = new Edited(new SectionedParser(inner), everyExample.slice(0, 60_000));
    // Edits that open and close blocks, or join and split them, as well as plain typing.
    const inserts = ["x", "\n", "\n\n", "```", "~~~\n", "    ", "- ", "1. ", "> ", "<pre>", "-->", "<!--", "[^a]: ", "|a|b|\n|-|-|\n", "# ", "==", "$"];
    for (let step = 0; step < 300; step++) {
      const from = random(edited.text.length + 1);
      const to = random(4) === 0 ? Math.min(edited.text.length, from + random(40)) : from;
      edited.edit(from, to, inserts[random(inserts.length)]!);
      expect(nodes(edited.tree), `step ${step}`).toEqual(nodes(inner.parse(edited.text)));
    }
  });

  it("parses again only the section an edit falls in", () => {
    const counting = new Counting();
    const edited = new Edited(new SectionedParser(counting), "A paragraph with *emphasis* in it.\n\n".repeat(30_000));
    for (const at of [edited.text.length >> 1, 0, edited.text.length]) {
      counting.parsed = 0;
      edited.edit(at, at, "x");
      expect(counting.parsed).toBeLessThan(5000);
    }
    expect(nodes(edited.tree)).toEqual(nodes(inner.parse(edited.text)));
    // A walk over the top steps over a section at a time, not over 30,000 paragraphs.
    expect(topLevel(edited.tree)).toBeLessThan(1000);
  });

  it("stops where it is told and goes on from the tree it gave", () => {
    const text = "Text with `code`.\n\n".repeat(5000);
    const parser = new SectionedParser(inner);
    const parse = parser.startParse(text);
    for (let i = 0; i < 10; i++) expect(parse.advance()).toBeNull();
    parse.stopAt(parse.parsedPos);
    let partial: Tree | null = null;
    while (!(partial = parse.advance()));
    expect(partial.length).toBe(parse.parsedPos);
    expect(partial.length).toBeLessThan(text.length);
    const whole = parser.parse(text, TreeFragment.addTree(partial, [], true));
    expect(nodes(whole)).toEqual(nodes(inner.parse(text)));
  });
});

// An editor's view over `from`..`to`, noting what the parse leaves unparsed.
function viewAt(from: number, to: number) {
  const skipped: Array<[number, number]> = [];
  return { viewport: { from, to }, skipUntilInView: (a: number, b: number) => void skipped.push([a, b]), skipped };
}

// The nodes of `tree` that lie within `from`..`to`.
const within = (tree: Tree, from: number, to: number) =>
  nodes(tree).filter((node) => {
    const [start, end] = node.split(" ")[1]!.split("-").map(Number);
    return start! >= from && end! <= to;
  });

describe("the sections far from an editor's view", () => {
  // 300 paragraphs of about 1,000 units; the view over 3,000 units in the middle.
  const paragraph = (index: number) => `Paragraph ${index} ${"with words ".repeat(90)}`;
  const prose = (count: number, first = 0) => Array.from({ length: count }, (_, index) => paragraph(first + index)).join("\n\n");
  const text = prose(300);
  const [viewFrom, viewTo] = [150_000, 153_000];

  it("parses only the text near the view, the rest noted as unparsed and holding no blocks", () => {
    const view = viewAt(viewFrom, viewTo);
    const tree = new SectionedParser(inner, () => view).parse(text);
    const whole = inner.parse(text);
    expect(tree.length).toBe(text.length);
    expect(within(tree, viewFrom - 20_000, viewTo + 20_000)).toEqual(within(whole, viewFrom - 20_000, viewTo + 20_000));
    expect(within(tree, 1, viewFrom - 25_000)).toEqual([]);
    expect(within(tree, viewTo + 25_000, text.length)).toEqual([]);
    expect(view.skipped).toHaveLength(2);
    expect(view.skipped[0]![0]).toBe(0);
    expect(view.skipped[1]![1]).toBe(text.length);
  });

  it.each([
    ["a fence", "```\n", "\n```"],
    ["a fence of tildes indented by three spaces", "   ~~~\n", "\n   ~~~"],
    ["a raw HTML comment", "<!--\n", "\n-->"],
    ["a raw HTML script", "<script>\n", "\n</script>"],
  ])("reads the view as inside %s opened far before it and running on over blank lines", (_name, open, close) => {
    const inside = Array.from({ length: 200 }, (_, index) => `line ${index} of it\n\n${"x".repeat(600)}`).join("\n\n");
    const opened = `${prose(50)}\n\n${open}${inside}${close}\n\n${prose(50, 50)}`;
    const [from, to] = [opened.indexOf("line 100 of it"), opened.indexOf("line 103 of it")];
    const tree = new SectionedParser(inner, () => viewAt(from, to)).parse(opened);
    expect(within(tree, from, to)).toEqual(within(inner.parse(opened), from, to));
  });

  it("parses the text it left once the view comes near it, keeping the sections it parsed", () => {
    const counting = new Counting();
    let view = viewAt(viewFrom, viewTo);
    const parser = new SectionedParser(counting, () => view);
    const first = parser.parse(text);
    const [before] = view.skipped;
    // As the editor does once a range it was told of comes into view: the range is cut out of what is reused.
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(first), [{ fromA: before![0], toA: before![1], fromB: before![0], toB: before![1] }]);
    view = viewAt(0, 3_000);
    counting.parsed = 0;
    const again = parser.parse(text, fragments);
    const whole = inner.parse(text);
    expect(within(again, 0, 23_000)).toEqual(within(whole, 0, 23_000));
    expect(within(again, viewFrom - 20_000, viewTo + 20_000)).toEqual(within(whole, viewFrom - 20_000, viewTo + 20_000));
    expect(counting.parsed).toBeLessThan(40_000);
  });
});
