// The writing view reads the block structure the core reads: the top-level blocks of
// every CommonMark example, as "markdownAst" of the core's own parser names them, against the
// view's parse. Runs where KIMBET_HEADLESS names the headless driver (the build's test).
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { headlessCore } from "../../testing/headless";
import { markdownParser } from "./build";

const headless = process.env["KIMBET_HEADLESS"];
const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../../core/tests/fixtures/commonmark");

// The core's names of the view parser's top-level nodes; link definitions have none.
const CORE_NAMES: Record<string, string> = {
  Paragraph: "Paragraph",
  Blockquote: "BlockQuote",
  FencedCode: "CodeBlock",
  CodeBlock: "CodeBlock",
  HTMLBlock: "HtmlBlock",
  CommentBlock: "HtmlBlock",
  ProcessingInstructionBlock: "HtmlBlock",
  BulletList: "List",
  OrderedList: "List",
  Table: "Table",
  HorizontalRule: "Rule",
};

function viewBlocks(text: string): string[] {
  const out: string[] = [];
  for (let node = markdownParser.parse(text).topNode.firstChild; node; node = node.nextSibling) {
    const name = /^(ATX|Setext)Heading/.test(node.name) ? "Heading" : CORE_NAMES[node.name];
    if (name) out.push(name);
  }
  return out;
}

function coreBlocks(events: unknown[]): string[] {
  const out: string[] = [];
  let depth = 0;
  for (const event of events) {
    if (event === "Rule" && depth === 0) out.push("Rule");
    if (typeof event !== "object" || event === null) continue;
    const [kind, tag] = Object.entries(event)[0] as [string, unknown];
    if (kind === "Start") {
      if (depth === 0) out.push(typeof tag === "string" ? tag : (Object.keys(tag as object)[0] as string));
      depth++;
    } else if (kind === "End") {
      depth--;
    }
  }
  return out;
}

describe.skipIf(!headless)("block structure beside the core's", () => {
  it("is the same for every CommonMark example", async () => {
    const examples = readFileSync(path.join(fixtures, "spec-0.31.2.txt"), "utf8");
    const texts = [...examples.matchAll(/^`{32} example[^\n]*\n([\s\S]*?)^\.\n/gm)].map((m) => (m[1] as string).replace(/→/g, "\t"));
    expect(texts.length).toBeGreaterThan(600);
    const driver = headlessCore(headless as string);
    try {
      for (const [index, text] of texts.entries()) {
        const opened = await driver.ask({ type: "openUntitled", text });
        const id = (opened.ok as { id: string }).id;
        const ast = await driver.ask({ type: "markdownAst", id });
        expect(viewBlocks(text), `example ${index + 1}: ${JSON.stringify(text)}`).toEqual(coreBlocks(ast.ok as unknown[]));
      }
    } finally {
      await driver.end();
    }
  }, 300_000);
});
