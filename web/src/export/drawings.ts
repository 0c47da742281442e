// What only the page can draw for an exported or printed page: the code blocks coloured by
// their language and the formulas typeset. The core puts each drawing in place of the
// block or formula whose text it matches, and leaves the rest as written.
import { classHighlighter, highlightCode } from "@lezer/highlight";
import type { Parser } from "@lezer/common";
import { parser as cssParser } from "@lezer/css";
import { parser as htmlParser } from "@lezer/html";
import { parser as jsParser } from "@lezer/javascript";
import katex from "katex";
import { markdownParser } from "../editor/rich/build";
import type { Formula, Highlighted } from "../services/requests.gen";

// The languages whose code can be coloured, by the names a fence's info string gives them.
const PARSERS: ReadonlyMap<string, Parser> = (() => {
  const js = jsParser;
  const ts = jsParser.configure({ dialect: "ts" });
  const jsx = jsParser.configure({ dialect: "jsx" });
  const tsx = jsParser.configure({ dialect: "ts jsx" });
  return new Map<string, Parser>([
    ...["js", "javascript", "mjs", "cjs", "json"].map((name) => [name, js] as const),
    ...["ts", "typescript", "mts", "cts"].map((name) => [name, ts] as const),
    ["jsx", jsx],
    ["tsx", tsx],
    ["css", cssParser],
    ...["html", "htm", "xhtml", "svg", "xml"].map((name) => [name, htmlParser] as const),
    ...["md", "markdown"].map((name) => [name, markdownParser] as const),
  ]);
})();

/** The language a fence's info string names: its first word, in lower case. */
export function infoLanguage(info: string): string {
  return info.trim().split(/\s/)[0]?.toLowerCase() ?? "";
}

/**
 * `code` as coloured stretches: each a pair of the highlighter's classes (empty for plain
 * text) and its text, together the code unchanged; null for a language it cannot read.
 */
export function highlighted(code: string, language: string): Highlighted | null {
  const parser = PARSERS.get(language);
  if (!parser) return null;
  const parts: Array<[string, string]> = [];
  const put = (text: string, classes: string) => {
    const last = parts[parts.length - 1];
    if (last && last[0] === classes) last[1] += text;
    else parts.push([classes, text]);
  };
  highlightCode(code, parser.parse(code), classHighlighter, put, () => put("\n", ""));
  return { parts };
}

/**
 * A formula typeset as MathML, which every web view draws with its own math fonts: the
 * page then needs neither font files nor a style sheet of the typesetter's.
 */
export function typeset(tex: string, display: boolean): Formula {
  const trimmed = tex.trim();
  return { tex: trimmed, display, html: katex.renderToString(trimmed, { displayMode: display, throwOnError: false, output: "mathml" }) };
}

/** The page's style for the formulas: a displayed one stands centred on a line of its own. */
export const MATH_STYLE = ".katex-display{display:block;margin:1em 0;text-align:center}.katex-display>.katex>math{display:block}";

export interface Drawings {
  highlight: Highlighted[];
  math: Formula[];
}

/**
 * The drawings of every code block and formula of the Markdown `text`, each once. A block's
 * code is what its lines hold inside their quote marks and list indents, as the core reads it.
 */
export function drawingsOf(text: string): Drawings {
  const highlight = new Map<string, Highlighted>();
  const math = new Map<string, Formula>();
  const formula = (tex: string, display: boolean) => {
    const key = `${display ? "$$" : "$"}${tex.trim()}`;
    if (tex.trim() !== "" && !math.has(key)) math.set(key, typeset(tex, display));
  };
  const cursor = markdownParser.parse(text).cursor();
  do {
    const { name, from, to } = cursor;
    if (name === "FencedCode") {
      const node = cursor.node;
      const info = node.getChild("CodeInfo");
      const code = node
        .getChildren("CodeText")
        .map((part) => text.slice(part.from, part.to))
        .join("");
      const drawn = highlight.has(code) || !info ? null : highlighted(code, infoLanguage(text.slice(info.from, info.to)));
      if (drawn) highlight.set(code, drawn);
    } else if (name === "InlineMath" || name === "DisplayMath") {
      const size = cursor.node.firstChild ? cursor.node.firstChild.to - cursor.node.firstChild.from : 1;
      formula(text.slice(from + size, to - size), name === "DisplayMath");
    } else if (name === "Paragraph" && cursor.node.parent?.name === "Document") {
      // A paragraph of "\[", lines of TeX and "\]" is one displayed formula.
      const source = text.slice(from, to).trimEnd();
      if (source.startsWith("\\[") && source.endsWith("\\]") && source.slice(2, -2).includes("\n")) formula(source.slice(2, -2), true);
    }
  } while (cursor.next());
  return { highlight: [...highlight.values()], math: [...math.values()] };
}
