// Ruby: the reading of a word set small over it, as Japanese writers mark it in plain text:
// "｜親文字《ルビ》" (the bar full width or ASCII; without a bar the base is the run of kanji
// right before "《" and the reading all kana, and a bar right before "《" only escapes it),
// and "{親文字|ルビ}" with
// mono ruby "{親文字|おや|も|じ}". The same annotations as the core finds.
import { address } from "./address";
import { OBJECT, wordy } from "./characters";

/** One annotation: its markup from..to, its base inside it, and its readings (none for an escaping bar). */
export interface Ruby {
  from: number;
  to: number;
  baseFrom: number;
  baseTo: number;
  readings: string[];
}

const OPEN = "\u300A";
const CLOSE = "\u300B";
const BAR_BASE = 20;
const READING = 20;
const BRACED = 100;

const isBar = (c: string | undefined) => c === "\uFF5C" || c === "|";
const breaksMarkup = (c: string | undefined) => c === "\n" || c === OBJECT;

function kanji(c: string | undefined): boolean {
  if (c === undefined) return false;
  const x = c.codePointAt(0)!;
  return (
    (x >= 0x2e80 && x <= 0x2e99) ||
    (x >= 0x2e9b && x <= 0x2ef3) ||
    (x >= 0x2f00 && x <= 0x2fd5) ||
    (x >= 0x3005 && x <= 0x3007) ||
    (x >= 0x3021 && x <= 0x3029) ||
    (x >= 0x3038 && x <= 0x303b) ||
    x === 0x30f6 ||
    (x >= 0x3400 && x <= 0x4dbf) ||
    (x >= 0x4e00 && x <= 0x9fff) ||
    (x >= 0xf900 && x <= 0xfad9) ||
    (x >= 0x20000 && x <= 0x323af)
  );
}

// Kana and the marks a kana reading takes (the long vowel mark, the middle dot), full and
// half width: a reading without a bar is read only when it is all kana, so that a title in
// "《》" after a kanji ("和《书名号》") stays a title.
function kana(c: string): boolean {
  const x = c.codePointAt(0)!;
  return (x >= 0x3041 && x <= 0x309f) || (x >= 0x30a0 && x <= 0x30ff) || (x >= 0x31f0 && x <= 0x31ff) || (x >= 0xff66 && x <= 0xff9f);
}

// The run with each web address that starts a word made objects, so no markup inside one is read.
function hideAddresses(run: readonly string[]): string[] {
  const out = [...run];
  for (let i = 0; i < run.length;) {
    const length = i === 0 || !wordy(run[i - 1]) ? address(run, i) : 0;
    if (length === 0) {
      i++;
      continue;
    }
    out.fill(OBJECT, i, i + length);
    i += length;
  }
  return out;
}

function readingEnd(t: readonly string[], start: number): number | undefined {
  for (let k = start; k < t.length && k <= start + READING; k++) {
    if (t[k] === CLOSE) return k > start ? k : undefined;
    if (t[k] === OPEN || isBar(t[k]) || breaksMarkup(t[k])) return undefined;
  }
  return undefined;
}

function afterBar(t: readonly string[], i: number): Ruby | undefined {
  for (let p = i + 1; p < t.length && p <= i + 1 + BAR_BASE; p++) {
    if (t[p] === OPEN) {
      const k = readingEnd(t, p + 1);
      return k === undefined ? undefined : { from: i, to: k + 1, baseFrom: i + 1, baseTo: p, readings: [t.slice(p + 1, k).join("")] };
    }
    if (isBar(t[p]) || t[p] === CLOSE || breaksMarkup(t[p])) return undefined;
  }
  return undefined;
}

function braced(t: readonly string[], i: number): Ruby | undefined {
  let c = i + 1;
  for (; c < t.length && c <= i + 1 + BRACED; c++) {
    if (t[c] === "}") break;
    if (t[c] === "{" || breaksMarkup(t[c])) return undefined;
  }
  if (c >= t.length || c > i + 1 + BRACED || t[c] !== "}") return undefined;
  const pieces: string[][] = [[]];
  for (const ch of t.slice(i + 1, c)) {
    if (ch === "|") pieces.push([]);
    else pieces[pieces.length - 1]!.push(ch);
  }
  const [base, ...readings] = pieces;
  if (!base || base.length === 0 || readings.length === 0 || readings.some((r) => r.length === 0)) return undefined;
  const texts = readings.map((r) => r.join(""));
  return { from: i, to: c + 1, baseFrom: i + 1, baseTo: i + 1 + base.length, readings: texts.length === base.length ? texts : [texts.join("")] };
}

/** The annotations of a run, in order and never overlapping. */
export function rubies(original: readonly string[]): Ruby[] {
  const t = hideAddresses(original);
  const out: Ruby[] = [];
  let taken = 0;
  for (let i = 0; i < t.length;) {
    let found: Ruby | undefined;
    if (isBar(t[i]) && t[i + 1] === OPEN) found = { from: i, to: i + 1, baseFrom: i + 1, baseTo: i + 1, readings: [] };
    else if (isBar(t[i])) found = afterBar(t, i);
    else if (t[i] === "{") found = braced(t, i);
    else if (t[i] === OPEN && i > taken && kanji(t[i - 1])) {
      const k = readingEnd(t, i + 1);
      if (k !== undefined && t.slice(i + 1, k).every(kana)) {
        let s = i - 1;
        while (s > taken && kanji(t[s - 1])) s--;
        found = { from: s, to: k + 1, baseFrom: s, baseTo: i, readings: [t.slice(i + 1, k).join("")] };
      }
    }
    if (!found) {
      i++;
      continue;
    }
    i = taken = found.to;
    out.push(found);
  }
  return out;
}
