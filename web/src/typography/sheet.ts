// The writing view's share of the page's language sheet and spacing: the fonts, leading,
// breaking, justification, emphasis marks and hyphenation of one language, and the spacing
// step's leading and gaps, read from the core's own tables and scoped to one selector.
import fonts from "kimbet-data/html/language_fonts.json";
import spacing from "kimbet-data/html/spacing.json";
import table from "kimbet-data/languages/languages.json";
import { rules } from "./rules";

interface FontEntry {
  bundled?: string;
  macOS: readonly string[];
  windows: readonly string[];
}

const FONTS = fonts as Readonly<Record<string, FontEntry>>;
const MARKS = table.emphasisMarks as Readonly<Record<string, readonly string[]>>;

/** The spacing step's measures; a step outside the table gives the default one. */
export function spacingStep(step: number): (typeof spacing.steps)[number] {
  return spacing.steps[step] ?? spacing.steps[spacing.default]!;
}

// The font-table entry of a tag: its script's own (zh-Hant, ms-Arab), then its language's.
function fontEntry(tag: string): FontEntry | undefined {
  const [primary = "", ...rest] = tag.split("-");
  const script = rest.find((part) => /^[A-Za-z]{4}$/.test(part));
  const region = rest.find((part) => /^[A-Za-z]{2}$/.test(part))?.toUpperCase();
  const chinese = primary.toLowerCase() === "zh";
  const implied = chinese && !script ? (["TW", "HK", "MO"].includes(region ?? "") ? "Hant" : "Hans") : undefined;
  const named = script ?? implied;
  const scripted = named && `${primary.toLowerCase()}-${named[0]!.toUpperCase()}${named.slice(1).toLowerCase()}`;
  return (scripted && FONTS[scripted]) || FONTS[primary.toLowerCase()];
}

/** The entry's families, quoted, before the writer's own font. */
function fontStack(entry: FontEntry | undefined): string | undefined {
  if (!entry) return undefined;
  const names = [...(entry.bundled ? [entry.bundled] : []), ...entry.macOS, ...entry.windows];
  if (names.length === 0) return undefined;
  return [...names.map((name) => JSON.stringify(name)), "var(--kb-font-writing, system-ui)"].join(",");
}

const number = (value: number) => String(Number(value.toFixed(4)));

/**
 * The rules of `tag` and the spacing step for the view under `scope` (a selector); the
 * engine's own hyphenation only when the writer has `hyphenate` on.
 */
export function writingSheet(scope: string, tag: string, step: number, hyphenate = true): string {
  const found = rules(tag);
  const measures = spacingStep(step);
  const leading = measures.leading * (found?.leading ?? 1);
  const own: string[] = [`line-height:${number(leading)}`];
  const stack = fontStack(fontEntry(tag));
  if (stack) own.push(`font-family:${stack}`);
  const out: string[] = [];
  const add = (selector: string, declarations: readonly string[]) => {
    if (declarations.length) out.push(`${selector}{${declarations.join(";")}}`);
  };
  if (found) {
    if (found.lineBreak !== "strict") own.push(`line-break:${found.lineBreak}`);
    if (found.wordBreak !== "normal" && found.wordBreak !== "auto-phrase") own.push(`word-break:${found.wordBreak}`);
    if (found.ligatures !== "normal") own.push(`font-variant-ligatures:${found.ligatures}`);
    // Languages with a pattern set get soft hyphens from the view's own pass instead.
    if (hyphenate && found.hyphens && !found.hyphenation) own.push("-webkit-hyphens:auto", "hyphens:auto");
    if (found.justify) add(`${scope} p`, ["text-align:justify", "text-justify:inter-word"]);
    if (found.headingLeading !== undefined) {
      add(`${scope} :is(h1,h2,h3,h4,h5,h6)`, [`line-height:${number(found.headingLeading)}`]);
    }
    // The table's prettier wrapping is left out: the engine's line breaker for it ends the
    // page's process on some lines of inline code (a README's list of links, for one).
    if (found.autospace && found.autospace.space === undefined) {
      out.push(`@supports (text-autospace:normal){${scope}{text-autospace:normal}}`);
    }
    if (found.emphasis !== "italic") {
      add(`${scope} em`, ["font-style:normal"]);
      add(`${scope} .kb-emph`, ["position:relative"]);
      for (const [name, declarations] of Object.entries(MARKS)) {
        add(name === "every" ? `${scope} .kb-emph::after` : `${scope} .kb-emph[data-mark=${name}]::after`, declarations);
      }
    }
  }
  out.unshift(`${scope}{${own.join(";")}}`);
  // The block gaps weigh no more than the scope, so that the rules of particular blocks
  // (a tight list's paragraphs, a note's first and last block) still win over them.
  add(`${scope} :where(p,blockquote,pre,ul,ol,.kb-table)`, [`margin-block:${number(measures.gap)}em`]);
  add(`${scope} li+li`, [`margin-block-start:${number(measures.itemGap)}em`]);
  // A nested list is one of its item's blocks, the item gap away, with no margin of its own;
  // so are the blocks of a tight list's item.
  add(`${scope} li>:is(ul,ol)`, [`margin-block:${number(measures.itemGap)}em 0`]);
  add(`${scope} .kb-tight>li>*+*`, [`margin-block-start:${number(measures.itemGap)}em`]);
  return out.join("\n");
}
