// Typed text written back as Markdown: escaped where the reader would take it for markup,
// and only there, so that reading the file again shows what the writer typed.
import type { Mark, Node } from "prosemirror-model";
import { describe, expect, it } from "vitest";
import { build } from "./build";
import { blocksOf } from "./chunks";
import { linkTo } from "./input-rules";
import { schema } from "./schema";
import { serializeBlock } from "./serialize";

type Run = [text: string, marks?: string[]];

const mark = (name: string): Mark => schema.marks[name]!.create();
const paragraph = (...runs: Run[]) =>
  schema.node(
    "paragraph",
    null,
    runs.filter(([text]) => text).map(([text, marks = []]) => schema.text(text, marks.map(mark))),
  );

// A block's text as the view shows it after reading it, each character with its marks:
// escapes and character references stand for their characters.
function shown(block: Node): string {
  let out = "";
  block.forEach((child) => {
    const marks = child.marks.map((m) => m.type.name).join("+");
    let text = child.text ?? "";
    if (!child.isText) {
      const source = child.attrs["source"] as string;
      if (child.attrs["kind"] === "Escape") text = source.slice(1);
      else if (child.attrs["kind"] === "Entity") text = String.fromCodePoint(Number(/^&#(\d+);$/.exec(source)?.[1]));
      else text = `<${child.type.name}:${source}>`;
    }
    for (const char of text) out += marks ? `{${marks}}${char}` : char;
  });
  return out;
}

// The blocks the Markdown of `block` reads as, each as its type and shown text.
function reread(block: Node): string[] {
  return blocksOf(build(serializeBlock(block)).doc).map((b) => `${b.type.name}:${shown(b)}`);
}

describe("typed text", () => {
  it.each([
    ["a lone star mid-sentence", "a * b", "a * b"],
    ["a star against a word", "2*3", "2*3"],
    ["stars that would emphasise", "*not*", "\\*not\\*"],
    ["an underscore inside a word", "snake_case_name", "snake_case_name"],
    ["underscores around a word", "_x_", "\\_x\\_"],
    ["a heading mark at the start", "# not a heading", "\\# not a heading"],
    ["a hash inside a line", "C# and #tag", "C# and #tag"],
    ["a list marker at the start", "- not a list", "\\- not a list"],
    ["a plus at the start", "+ one", "\\+ one"],
    ["a number and a full stop at the start", "1. first", "1\\. first"],
    ["a number and a full stop later in the line", "in 1999. Then", "in 1999. Then"],
    ["a quote mark at the start", "> not quoted", "\\> not quoted"],
    ["a greater-than sign inside a line", "a > b", "a > b"],
    ["a rule", "---", "\\---"],
    ["a rule of stars", "* * *", "\\* * *"],
    ["a fence", "~~~", "\\~~~"],
    ["a tick pair", "use `x` here", "use \\`x` here"],
    ["a lone tick", "it`s", "it`s"],
    ["brackets", "[1] and [^2]", "\\[1] and \\[^2]"],
    ["a tag", "a <b> c", "a \\<b> c"],
    ["a less-than sign in a comparison", "a < b and 1<2", "a < b and 1<2"],
    ["a mail address in angle brackets", "<1@example.org>", "\\<1@example.org>"],
    ["an autolink", "<https://example.org>", "\\<https://example.org>"],
    ["a character reference", "&amp; and & alone", "\\&amp; and & alone"],
    ["a backslash before punctuation", "\\* and C:\\dir", "\\\\* and C:\\dir"],
    ["prices", "costs $5 and $6", "costs $5 and $6"],
    ["a formula", "$x$", "\\$x$"],
    ["a display formula", "$$x$$", "\\$$x$$"],
    ["a highlight", "==x==", "\\=\\=x\\=\\="],
    ["an equals sign", "a = b and a==b", "a = b and a==b"],
    ["a strikethrough", "~~x~~", "\\~\\~x\\~\\~"],
    ["a tilde", "~5 km", "~5 km"],
    ["a setext underline on the second line", "Title\n===", "Title\n\\==="],
    ["a dash line on the second line", "Title\n-", "Title\n\\-"],
    ["an empty item on the second line", "a\n*", "a\n*"],
    ["a later number on the second line", "in\n14. The", "in\n14. The"],
    ["a first item on the second line", "a\n1. b", "a\n1\\. b"],
    ["an alignment row under a header", "a | b\n--|--", "a | b\n\\--|--"],
    ["a first line indented as code", "    code", "&#32;   code"],
    ["a table of contents", "[toc]", "\\[toc]"],
  ])("%s is written %j", (_case, text, markdown) => {
    const block = paragraph([text]);
    expect(serializeBlock(block)).toBe(markdown);
    expect(reread(block)).toEqual([`paragraph:${text}`]);
  });

  it.each([
    ["a space at the end of bold text goes after its marks", [["bold ", ["strong"]], ["plain"]], "**bold** plain"],
    ["a space at the start of emphasis goes before its marks", [["a"], [" b", ["em"]]], "a *b*"],
    ["a star against bold text", [["a*"], ["b", ["strong"]]], "a***b**"],
    ["a tilde against struck text", [["a~"], ["b", ["strike"]]], "a~~~b~~"],
    ["a star inside emphasis", [["x*y", ["em"]]], "*x\\*y*"],
    ["a bracket in a link's text", [["a]b", ["link"]]], "[a\\]b]()"],
    ["ticks in code", [["a`b", ["code"]]], "``a`b``"],
    ["a tick at the start of code", [["`a", ["code"]]], "`` `a ``"],
    ["a tick against code", [["a`"], ["b", ["code"]]], "a\\``b`"],
    ["a dollar before a formula", [["a $b"], ["c", ["em"]], [" $d"]], "a $b*c* $d"],
  ] as Array<[string, Run[], string]>)("%s", (_case, runs, markdown) => {
    expect(serializeBlock(paragraph(...runs))).toBe(markdown);
  });

  it.each([
    ["as typed while its text is the address", "https://example.org/a_b*c", "see https://example.org/a_b*c now"],
    ["as a link once its text is another", "the site", "see [the site](https://example.org/a_b*c) now"],
  ])("a bare address is written %s", (_case, text, markdown) => {
    const link = linkTo("https://example.org/a_b*c");
    const block = schema.node("paragraph", null, [schema.text("see "), schema.text(text, [link]), schema.text(" now")]);
    expect(serializeBlock(block)).toBe(markdown);
  });

  it("in a table cell escapes its pipes", () => {
    const cell = schema.node("table_cell", { open: "| " }, [schema.text("a|b")]);
    const row = schema.node("table_row", { close: " |", header: true }, [cell]);
    expect(serializeBlock(schema.node("table", { delimiter: "\n|---|" }, [row]))).toBe("| a\\|b |\n|---|");
  });

  it("in an ATX heading escapes a closing run of hashes", () => {
    expect(serializeBlock(schema.node("heading", { level: 2, open: "## " }, [schema.text("Issue #")]))).toBe("## Issue \\#");
    expect(serializeBlock(schema.node("heading", { level: 2, open: "## " }, [schema.text("C#")]))).toBe("## C#");
  });

  // A small generator of texts heavy with markup characters, the same on every run.
  function* texts(count: number): Generator<string> {
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pieces = [
      "*",
      "**",
      "_",
      "__",
      "~",
      "~~",
      "=",
      "==",
      "`",
      "``",
      "$",
      "$$",
      "[",
      "]",
      "(",
      ")",
      "<",
      ">",
      "#",
      "-",
      "+",
      "1.",
      "|",
      "\\",
      "&",
      "&amp;",
      "!",
      "^",
      "a",
      "b",
      "word",
      " ",
      " ",
      "\n",
      "<b>",
      "http://x.y",
      ":",
    ];
    for (let n = 0; n < count; n++) {
      let text = "";
      const length = 1 + Math.floor(random() * 12);
      for (let i = 0; i < length; i++) text += pieces[Math.floor(random() * pieces.length)];
      // Lines neither start nor end with white space nor are empty: the reader drops such
      // space, and an empty line ends a paragraph.
      text = text
        .split("\n")
        .map((line) => line.trim())
        .filter(Boolean)
        .join("\n");
      if (text) yield text;
    }
  }

  // Emphasis is kept to one line and set off by spaces: the reader takes no emphasis over
  // a line break as such, and none that ends in punctuation right before a letter.
  it("reads back as itself, alone and beside emphasis, for 4,000 texts of markup characters", () => {
    for (const text of texts(4000)) {
      const line = text.replaceAll("\n", " ");
      for (const runs of [[[text]], [["x "], [line, ["strong"]], [" y"]], [[text], ["z", ["em"]]], [[line, ["em", "strike"]], [" and"]]] as Run[][]) {
        const block = paragraph(...runs);
        expect(reread(block), JSON.stringify(runs)).toEqual([`paragraph:${shown(block)}`]);
      }
    }
  });
});
