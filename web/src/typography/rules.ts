// The language typography table, the core's own file read at build time: a tag resolves
// through the defaults, the language's entry, its script and its region, and a figures
// extension, into one record of rules, or into nothing for a language the table does not name.
import table from "kimbet-data/languages/languages.json";

export interface Quotes {
  double: readonly [string, string];
  single: readonly [string, string];
  inside: string;
}

export interface Dashes {
  double: string;
  triple: string;
  spaced?: string;
  range?: string;
  spacedRun?: string;
  beforeEm?: string;
  dialogue?: string;
}

export interface Binding {
  space: string;
  after: readonly string[];
  before: readonly string[];
  units: readonly string[];
  thousands: boolean;
}

export interface Superscripts {
  suffixes: readonly string[];
  first: readonly string[];
  second: readonly string[];
  abbreviations: readonly string[];
  numero: string;
}

export interface Rules {
  quotes?: Quotes;
  apostrophe: string;
  gershayim?: string;
  dashes: Dashes;
  ellipsis: string;
  abbreviations?: { space: string; words: readonly string[] };
  binding?: Binding;
  invertedMarks?: boolean;
  punctuation?: Readonly<Record<string, string>>;
  emphasis: string;
  lineBreak: string;
  wordBreak: string;
  ligatures: string;
  hyphens: boolean;
  hyphenation?: string;
  prettyWrap: boolean;
  justify: boolean;
  headingLeading?: number;
  superscripts?: Superscripts;
  leading: number;
  autospace?: { width: number; space?: string };
  ruby?: boolean;
  digits: string;
}

type Layer = Readonly<Record<string, unknown>>;
const languages = table.languages as Readonly<Record<string, Layer>>;

interface Tag {
  primary: string;
  region?: string;
  script?: string;
  figures?: string;
}

const FIGURES = ["latn", "arab", "thai", "arabext"];

function parse(tag: string): Tag {
  const parts = tag.split("-");
  let singleton = parts.findIndex((part, index) => index > 0 && part.length === 1);
  if (singleton < 0) singleton = parts.length;
  const parsed: Tag = { primary: parts[0]!.toLowerCase() };
  if (parts[singleton]?.toLowerCase() === "u") {
    const nu = parts.findIndex((part, index) => index > singleton && part.toLowerCase() === "nu");
    const name = nu < 0 ? undefined : parts[nu + 1]?.toLowerCase();
    if (name && FIGURES.includes(name)) parsed.figures = name;
  }
  for (const part of parts.slice(1, singleton)) {
    if (!parsed.region && (/^[A-Za-z]{2}$/.test(part) || /^[0-9]{3}$/.test(part))) {
      parsed.region = part.toUpperCase();
    } else if (!parsed.script && /^[A-Za-z]{4}$/.test(part)) {
      parsed.script = part[0]!.toUpperCase() + part.slice(1).toLowerCase();
    }
  }
  return parsed;
}

function merge(into: Record<string, unknown>, layer: unknown): void {
  if (typeof layer !== "object" || layer === null) return;
  for (const [key, value] of Object.entries(layer)) {
    if (key !== "regions" && key !== "scripts") into[key] = value;
  }
}

function member(layer: Layer, key: string, name: string | undefined): unknown {
  const within = layer[key];
  return name && typeof within === "object" && within !== null ? (within as Layer)[name] : undefined;
}

/** The rules of a language tag (de-CH, zh-Hant-TW, th-u-nu-thai); undefined when the table does not name its language. */
export function rules(tag: string): Rules | undefined {
  const parsed = parse(tag);
  const entry = Object.hasOwn(languages, parsed.primary) ? languages[parsed.primary] : undefined;
  if (!entry) return undefined;
  const merged: Record<string, unknown> = { ...table.default };
  merge(merged, entry);
  merge(merged, member(entry, "scripts", parsed.script));
  let region = member(entry, "regions", parsed.region);
  // An alias names another region of the same entry, once.
  if (typeof region === "string") region = member(entry, "regions", region);
  merge(merged, region);
  if (parsed.figures) merged.digits = parsed.figures;
  return merged as unknown as Rules;
}

// The scripts written right to left, by their four-letter codes.
const RIGHT_TO_LEFT = new Set(["Adlm", "Arab", "Hebr", "Mand", "Nkoo", "Rohg", "Samr", "Syrc", "Thaa"]);

/** The direction of the language `tag`'s script, its likely one when the tag names none. */
export function direction(tag: string): "ltr" | "rtl" {
  try {
    return RIGHT_TO_LEFT.has(new Intl.Locale(tag).maximize().script ?? "") ? "rtl" : "ltr";
  } catch {
    return "ltr";
  }
}
