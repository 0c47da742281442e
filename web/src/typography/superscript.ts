// Raised letters of ordinals and abbreviations (1er, 2e, XIXe, Mme, n°) for languages whose
// rules name them: the same raises as the core finds, in characters of a run.
import { address } from "./address";
import { letter, wordy } from "./characters";
import type { Superscripts } from "./rules";

/** Characters start..end of a run shown raised as `text`. */
export interface Raise {
  start: number;
  end: number;
  text: string;
}

const SYMBOLS: ReadonlyArray<readonly [string, number]> = [
  ["M", 1000],
  ["CM", 900],
  ["D", 500],
  ["CD", 400],
  ["C", 100],
  ["XC", 90],
  ["L", 50],
  ["XL", 40],
  ["X", 10],
  ["IX", 9],
  ["V", 5],
  ["IV", 4],
  ["I", 1],
];
const PAIRS = ["CM", "CD", "XC", "XL", "IX", "IV"];

// A numeral written the standard way, up to 3999; a lone C, D, L or M is a word (Ce, De, Le, Me).
function wellFormed(numeral: string): boolean {
  if (["C", "D", "L", "M"].includes(numeral)) return false;
  let total = 0;
  for (let i = 0; i < numeral.length;) {
    const pair = numeral.slice(i, i + 2);
    const text = PAIRS.includes(pair) ? pair : numeral.slice(i, i + 1);
    total += SYMBOLS.find(([symbol]) => symbol === text)?.[1] ?? 0;
    i += text.length;
  }
  if (total > 3999) return false;
  let written = "";
  for (const [symbol, value] of SYMBOLS) for (; total >= value; total -= value) written += symbol;
  return written === numeral;
}

function raiseWord(word: readonly string[], i: number, rule: Superscripts): Raise | undefined {
  const whole = word.join("");
  if (rule.abbreviations.includes(whole)) return { start: i + 1, end: i + word.length, text: word.slice(1).join("") };
  let figures = 0;
  while (figures < word.length && word[figures]! >= "0" && word[figures]! <= "9") figures++;
  let romans = 0;
  while (romans < word.length && "CDILMVX".includes(word[romans]!)) romans++;
  const length = Math.max(figures, romans);
  const numeral = word.slice(0, length).join("");
  const rest = word.slice(length).join("");
  if (length === 0 || !/^[a-z]+$/.test(rest)) return undefined;
  if (romans > figures && !wellFormed(numeral)) return undefined;
  const first = numeral === "1" || numeral === "I";
  if (rule.suffixes.includes(rest) || (first && rule.first.includes(rest)) || (numeral === "2" && rule.second.includes(rest))) {
    return { start: i + length, end: i + word.length, text: rest };
  }
  return undefined;
}

/** What the rule raises in a run, ascending and not overlapping. */
export function raises(t: readonly string[], rule: Superscripts): Raise[] {
  const out: Raise[] = [];
  for (let i = 0; i < t.length;) {
    if ((i > 0 && wordy(t[i - 1])) || !wordy(t[i])) {
      i++;
      continue;
    }
    const length = address(t, i);
    if (length > 0) {
      i += length;
      continue;
    }
    if ((t[i] === "n" || t[i] === "N") && (t[i + 1] === "\u00BA" || t[i + 1] === "\u00B0")) {
      if (t[i + 2] === "s") {
        if (i + 3 < t.length && wordy(t[i + 3])) {
          i += 2;
          continue;
        }
        out.push({ start: i + 1, end: i + 3, text: rule.numero + "s" });
        i += 3;
        continue;
      }
      if (i + 2 >= t.length || !letter(t[i + 2])) out.push({ start: i + 1, end: i + 2, text: rule.numero });
      i += 2;
      continue;
    }
    let e = i;
    while (e < t.length && wordy(t[e])) e++;
    const raise = raiseWord(t.slice(i, e), i, rule);
    if (raise) out.push(raise);
    i = e;
  }
  return out;
}
