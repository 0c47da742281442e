// Where long words may break: Liang's algorithm over the core's own pattern sets, each
// loaded as a lazy chunk the first time a language asks for it. Positions count characters:
// a break p lies between characters p - 1 and p.
import { type RunEdit, letter, OBJECT, upper, whiteSpace, wordy } from "./characters";
import { rules } from "./rules";

interface PatternSet {
  left: number;
  right: number;
  patterns: string;
  exceptions: string;
}

const SETS: Readonly<Record<string, () => Promise<{ default: PatternSet }>>> = {
  "de-1996": () => import("kimbet-data/hyphenation/de-1996.json"),
  "en-gb": () => import("kimbet-data/hyphenation/en-gb.json"),
  "en-us": () => import("kimbet-data/hyphenation/en-us.json"),
  es: () => import("kimbet-data/hyphenation/es.json"),
  fr: () => import("kimbet-data/hyphenation/fr.json"),
  pt: () => import("kimbet-data/hyphenation/pt.json"),
  ru: () => import("kimbet-data/hyphenation/ru.json"),
  tr: () => import("kimbet-data/hyphenation/tr.json"),
};

const APOSTROPHE = "'";

export class Hyphenator {
  private readonly patterns = new Map<string, number[]>();
  private readonly exceptions = new Map<string, number[]>();
  private longest = 0;
  private readonly elides: boolean;
  readonly left: number;
  readonly right: number;

  constructor(
    set: PatternSet,
    private readonly turkish: boolean,
  ) {
    for (const token of set.patterns.split(/\s+/u).filter(Boolean)) {
      let letters = "";
      const digits = [0];
      for (const c of token) {
        if (c >= "0" && c <= "9") digits[digits.length - 1] = Number(c);
        else {
          letters += c;
          digits.push(0);
        }
      }
      this.longest = Math.max(this.longest, digits.length - 1);
      this.patterns.set(letters, digits);
    }
    for (const token of set.exceptions.split(/\s+/u).filter(Boolean)) {
      const breaks: number[] = [];
      let word = "";
      for (const c of token) {
        if (c === "-") breaks.push(Array.from(word).length);
        else word += c;
      }
      this.exceptions.set(word, breaks);
    }
    this.elides = set.patterns.includes(APOSTROPHE);
    this.left = set.left;
    this.right = set.right;
  }

  /** The breaks of a word as written (any case, apostrophes included), ascending. */
  points(word: readonly string[]): number[] {
    const lowered = word.map((c) => {
      if (c === "\u2019") return APOSTROPHE;
      if (this.turkish && c === "I") return "\u0131";
      if (this.turkish && c === "\u0130") return "i";
      // The first character of the full mapping, so that positions stay put.
      return Array.from(c.toLowerCase())[0]!;
    });
    if (this.elides) return this.partPoints(lowered);
    const out: number[] = [];
    let start = 0;
    for (;;) {
      let end = lowered.indexOf(APOSTROPHE, start);
      if (end < 0) end = lowered.length;
      for (const p of this.partPoints(lowered.slice(start, end))) out.push(start + p);
      if (end === lowered.length) return out;
      start = end + 1;
    }
  }

  private partPoints(part: readonly string[]): number[] {
    const n = part.length;
    if (n < this.left + this.right) return [];
    let candidates: number[];
    const exception = this.exceptions.get(part.join(""));
    if (exception) {
      candidates = exception;
    } else {
      candidates = [];
      const padded = [".", ...part, "."];
      const values = new Array<number>(n + 3).fill(0);
      for (let s = 0; s < padded.length; s++) {
        let key = "";
        for (let e = s; e < Math.min(s + this.longest, padded.length); e++) {
          key += padded[e];
          const digits = this.patterns.get(key);
          if (!digits) continue;
          digits.forEach((d, k) => (values[s + k] = Math.max(values[s + k]!, d)));
        }
      }
      for (let p = 1; p < n; p++) if (values[p + 1]! % 2 === 1) candidates.push(p);
    }
    return candidates.filter((p) => p >= this.left && p + this.right <= n && p > 0 && p < n && part[p - 1] !== APOSTROPHE && part[p] !== APOSTROPHE);
  }
}

const built = new Map<string, Promise<Hyphenator>>();

/** The hyphenator of the set the tag's rules name, built once; undefined for a language without one. */
export function hyphenator(tag: string): Promise<Hyphenator> | undefined {
  const name = rules(tag)?.hyphenation;
  const load = name !== undefined && Object.hasOwn(SETS, name) ? SETS[name] : undefined;
  if (!name || !load) return undefined;
  let made = built.get(name);
  if (!made) {
    made = load().then((set) => new Hyphenator(set.default, name === "tr"));
    built.set(name, made);
  }
  return made;
}

const partsWords = (c: string) => whiteSpace(c) || c === "\u2013" || c === "\u2014" || c === OBJECT;

// Appends the breaks of the word run[s, e) that the rules allow.
function handle(run: readonly string[], s: number, e: number, hyphenator: Hyphenator, out: number[]): void {
  while (s < e && !wordy(run[s])) s++;
  while (e > s && !wordy(run[e - 1])) e--;
  const word = run.slice(s, e);
  const lettered = word.every((c) => letter(c) || c === "'" || c === "\u2019");
  if (!lettered || word.slice(1).some(upper)) return;
  for (const p of hyphenator.points(word)) out.push(s + p);
}

/** The indices of the run's characters a soft hyphen goes before; the last word of a line is never broken. */
export function softHyphens(run: readonly string[], hyphenator: Hyphenator): number[] {
  const out: number[] = [];
  let waiting: [number, number] | undefined;
  for (let i = 0; i < run.length;) {
    if (partsWords(run[i]!)) {
      if (run[i] === "\n") waiting = undefined;
      i++;
      continue;
    }
    const start = i;
    let alphabetic = false;
    for (; i < run.length && !partsWords(run[i]!); i++) alphabetic ||= letter(run[i]);
    if (!alphabetic) continue;
    if (waiting) handle(run, waiting[0], waiting[1], hyphenator, out);
    waiting = [start, i];
  }
  return out;
}

/** The pass's edits: U+00AD before each break. */
export function softHyphenEdits(run: readonly string[], hyphenator: Hyphenator): RunEdit[] {
  return softHyphens(run, hyphenator).map((p) => ({ start: p, end: p + 1, text: "\u00AD" + run[p] }));
}
