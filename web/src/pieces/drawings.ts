// What only the page can draw for an exported or printed page: the code blocks coloured by
// their language and the formulas typeset. The core puts each drawing in place of the
// block or formula whose text it matches, and leaves the rest as written.
import katex from "katex";
import { drawDiagram, isDiagram, pngOf } from "../editor/code/diagrams";
import { codeLanguage, colouredParts, infoLanguage, parserOf } from "../editor/code/languages";
import { markdownParser } from "../editor/rich/build";
import type { Diagram, Formula, Highlighted } from "../services/requests.gen";

export { infoLanguage };

/**
 * `code` as coloured stretches (see `colouredParts`) in the language of the language data
 * called `language`, loaded first; null for a language it does not know.
 */
export async function highlighted(code: string, language: string): Promise<Highlighted | null> {
  const found = codeLanguage(language);
  const parser = found && (await parserOf(found));
  return parser ? { parts: colouredParts(code, parser) } : null;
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
  diagrams: Diagram[];
}

/**
 * The diagram `source` drawn as an SVG for a page or as a PNG picture for a word
 * processor's file; null where it fails to draw, so that its code is shown instead.
 */
async function diagram(source: string, form: "svg" | "png"): Promise<Diagram | null> {
  const drawn = await drawDiagram(source);
  if ("error" in drawn) return null;
  if (form === "svg") return { source, svg: drawn.svg, png: "" };
  const png = await pngOf(drawn.svg);
  return png ? { source, svg: "", png } : null;
}

/**
 * The drawings of every code block, diagram and formula of the Markdown `text`, each once,
 * the diagrams in the `form` the format takes. A block's code is what its lines hold inside
 * their quote marks and list indents, as the core reads it.
 */
export async function drawingsOf(text: string, form: "svg" | "png" = "svg"): Promise<Drawings> {
  // The code of each block by its text, with the language its fence names.
  const code = new Map<string, string>();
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
      const body = node
        .getChildren("CodeText")
        .map((part) => text.slice(part.from, part.to))
        .join("");
      if (info && !code.has(body)) code.set(body, infoLanguage(text.slice(info.from, info.to)));
    } else if (name === "InlineMath" || name === "DisplayMath") {
      const size = cursor.node.firstChild ? cursor.node.firstChild.to - cursor.node.firstChild.from : 1;
      formula(text.slice(from + size, to - size), name === "DisplayMath");
    } else if (name === "Paragraph" && cursor.node.parent?.name === "Document") {
      // A paragraph of "\[", lines of TeX and "\]" is one displayed formula.
      const source = text.slice(from, to).trimEnd();
      if (source.startsWith("\\[") && source.endsWith("\\]") && source.slice(2, -2).includes("\n")) formula(source.slice(2, -2), true);
    }
  } while (cursor.next());
  const sources = [...code].filter(([, language]) => isDiagram(language)).map(([body]) => body);
  const [highlight, diagrams] = await Promise.all([
    Promise.all([...code].map(([body, language]) => highlighted(body, language))),
    Promise.all(sources.map((source) => diagram(source, form))),
  ]);
  return {
    highlight: highlight.filter((drawn) => drawn !== null),
    math: [...math.values()],
    diagrams: diagrams.filter((drawn) => drawn !== null),
  };
}
