// The languages a code block's fence may name: those of the editor library's language data,
// each of whose parsers loads on first use as a lazy chunk. Both views colour code by
// them, and so do the drawings an exported page takes, in the same classes.
import { LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import type { Parser } from "@lezer/common";
import { classHighlighter, highlightCode } from "@lezer/highlight";

export { languages };

/** The language a fence's info string names: its first word, in lower case. */
export function infoLanguage(info: string): string {
  return info.trim().split(/\s/)[0]?.toLowerCase() ?? "";
}

/** The language of the language data called `name` or one of its aliases; null for none. */
export function codeLanguage(name: string): LanguageDescription | null {
  return name === "" ? null : LanguageDescription.matchLanguageName(languages, name, false);
}

/** The parser of `language` once loaded, or null while it is not. */
export function loadedParser(language: LanguageDescription): Parser | null {
  return language.support?.language.parser ?? null;
}

/** The parser of `language`, loading it first; null where it fails to load. */
export async function parserOf(language: LanguageDescription): Promise<Parser | null> {
  try {
    return (await language.load()).language.parser;
  } catch {
    return null;
  }
}

/**
 * `code` as coloured stretches read by `parser`: each a pair of the highlighter's classes
 * ("tok-keyword", empty for plain text) and its text, together the code unchanged;
 * neighbours of one class are one stretch.
 */
export function colouredParts(code: string, parser: Parser): Array<[string, string]> {
  const parts: Array<[string, string]> = [];
  const put = (text: string, classes: string) => {
    const last = parts[parts.length - 1];
    if (last && last[0] === classes) last[1] += text;
    else parts.push([classes, text]);
  };
  highlightCode(code, parser.parse(code), classHighlighter, put, () => put("\n", ""));
  return parts;
}
