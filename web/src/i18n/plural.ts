// Numbers in texts: written the current language's way, sizes in its units, and texts that
// change with a number. Such a text lists its forms by the language's plural category,
// "one: {{count}} line|other: {{count}} lines"; the count's category picks one, and
// "other" serves a category the text leaves out. A text without forms is one form.
import { fill } from "./format";
import { catalogue, lookup } from "./index";

const FORM = /^(zero|one|two|few|many|other):\s?/;

/** The form of `text` for the plural category `category`. */
export function formOf(text: string, category: Intl.LDMLPluralRule): string {
  const forms = new Map<string, string>();
  for (const part of text.split("|")) {
    const found = FORM.exec(part);
    if (!found) return text;
    forms.set(found[1] as string, part.slice(found[0].length));
  }
  return forms.get(category) ?? forms.get("other") ?? text;
}

const rules = new Map<string, Intl.PluralRules>();

function categoryOf(count: number, language: string): Intl.LDMLPluralRule {
  let rule = rules.get(language);
  if (!rule) rules.set(language, (rule = new Intl.PluralRules(language)));
  return rule.select(count);
}

/** `count` written the current language's way (its digits and grouping). */
export const numeral = (count: number) => count.toLocaleString(catalogue.value.language);

/** A size of `bytes` in kilobytes, or in megabytes from 1 MiB up, written the current language's way. */
export function byteSize(bytes: number): string {
  const [value, unit] = bytes < 1_048_576 ? [bytes / 1024, "kilobyte"] : [bytes / 1_048_576, "megabyte"];
  return new Intl.NumberFormat(catalogue.value.language, { style: "unit", unit, maximumFractionDigits: 1 }).format(value);
}

/**
 * The text of `key` for `count` in the current language, its "count" filled with the
 * number written the language's way.
 */
export function plural(key: string, count: number, params: Readonly<Record<string, string>> = {}): string {
  const language = catalogue.value.language;
  const form = formOf(lookup(key) ?? key, categoryOf(count, language));
  return fill(form, { ...params, count: numeral(count) });
}
