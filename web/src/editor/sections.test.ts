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
  if (cursor.firstChild()) do count++; while (cursor.nextSibling());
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
