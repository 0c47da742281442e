// The Markdown examples of the CommonMark and GFM spec texts in the core's fixtures.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../core/tests/fixtures/commonmark");

// The Markdown of every example of a spec text ("→" stands for a tab there), numbered from 1.
function examples(file: string): Array<[number, string]> {
  const text = readFileSync(path.join(fixtures, file), "utf8");
  const out: Array<[number, string]> = [];
  for (const match of text.matchAll(/^`{32} example[^\n]*\n([\s\S]*?)^\.\n/gm)) {
    out.push([out.length + 1, (match[1] as string).replace(/→/g, "\t")]);
  }
  return out;
}

export const commonmark = examples("spec-0.31.2.txt");
export const gfm = examples("gfm-spec.txt");
