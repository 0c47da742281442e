// The text typography of a language over one run: curly or angle quotation marks and
// apostrophes, en and em dashes, the ellipsis, spaces before punctuation, the narrow space
// inside abbreviations, no-break spaces after short words and inside figures, dialogue
// dashes, Spanish's opening ¿ and ¡, Hebrew's geresh and gershayim. Web addresses keep what
// was typed. The same edits as the core's pass, character for character.
import { address } from "./address";
import { type Char, digit, letter, OBJECT, type RunEdit, space, wordy } from "./characters";
import { type Rules, rules } from "./rules";

/** What the pass reads: the language's rules, and whether a missing ¿ or ¡ is supplied. */
export interface QuoteMarks {
  rules: Rules & { quotes: NonNullable<Rules["quotes"]> };
  inverted: boolean;
}

/** The marks of the tag's language; undefined for one without quotation marks or outside the table. */
export function quoteMarks(tag: string): QuoteMarks | undefined {
  const found = rules(tag);
  if (!found?.quotes) return undefined;
  return { rules: found as QuoteMarks["rules"], inverted: found.invertedMarks ?? false };
}

const edge = (c: Char) => c === undefined || space(c) || wordy(c);
const among = (set: string) => (c: Char) => c !== undefined && set.includes(c);
const closed = (c: Char) => wordy(c) || among(")]}»›”’\"'\uFFFC")(c);
const spoken = (c: Char) => wordy(c) || among("\"'“‘«‹„‚")(c);
const opener = among("([{-–—");
const aside = among(",.;:");
const lead = among("\"'“‘«„([");
const markCloser = among("\"'»”’)]…");

/** The typography edits of one run: ordered by start, never overlapping. */
export function typeset(run: readonly string[], marks: QuoteMarks): RunEdit[] {
  return new Pass(run, marks).run();
}

class Pass {
  private edits: RunEdit[] = [];
  private taken = 0;
  private typed = false;
  private opensLine = false;
  private doubleOpen = false;
  private singleOpen = false;
  private opened: number | undefined;
  private addresses: [number, number][] = [];
  private readonly rules: QuoteMarks["rules"];

  constructor(
    private readonly text: readonly string[],
    private readonly marks: QuoteMarks,
  ) {
    this.rules = marks.rules;
  }

  run(): RunEdit[] {
    for (let i = 0; i < this.text.length;) i = this.step(i);
    if (this.rules.binding && this.text.length >= 3) this.bindings();
    if (this.rules.invertedMarks && this.marks.inverted) this.invertedMarks();
    return this.edits;
  }

  private push(start: number, end: number, text: string): void {
    this.edits.push({ start, end, text });
    this.taken = end;
  }

  private inAddress(i: number): boolean {
    return this.addresses.some(([a, b]) => a <= i && i < b);
  }

  private step(i: number): number {
    const t = this.text;
    const c = t[i]!;
    const before = t[i - 1];
    const after = t[i + 1];
    const dashes = this.rules.dashes;
    this.typed = before === " " && i >= 2 && this.taken + 1 <= i && !space(t[i - 2]);
    this.opensLine = dashes.dialogue !== undefined && (i === 0 || before === "\n");
    if (!wordy(before)) {
      const length = address(t, i);
      if (length > 0) {
        this.addresses.push([i, i + length]);
        return i + length;
      }
      const end = this.rules.abbreviations ? this.abbreviation(i) : undefined;
      if (end !== undefined) return end;
    }
    if (c === "-" || c === ".") return this.hyphensOrStops(i);
    if (c === "—" && this.opensLine && after !== undefined && spoken(after)) {
      if (dashes.dialogue !== "—") this.push(i, i + 1, dashes.dialogue!);
      return i + 1;
    }
    if (c === "—" && dashes.beforeEm !== undefined && this.typed) {
      this.push(i - 1, i + 1, dashes.beforeEm + "—");
      return i + 1;
    }
    const punctuation = this.rules.punctuation;
    if (punctuation && Object.hasOwn(punctuation, c)) {
      const value = punctuation[c]!;
      if (after !== undefined && (wordy(after) || after === "/")) return i + 1;
      if (this.typed && closed(t[i - 2])) this.push(i - 1, i + 1, value + c);
      else if (closed(before)) this.push(i, i + 1, value + c);
      return i + 1;
    }
    if (c === '"' && this.rules.gershayim !== undefined && wordy(before) && wordy(after)) {
      this.push(i, i + 1, this.rules.gershayim);
      return i + 1;
    }
    if (c === '"' || c === "'") this.quotation(i, c === '"');
    return i + 1;
  }

  // The end of the first abbreviation word matching at i, after pushing its shown form.
  private abbreviation(i: number): number | undefined {
    const { space: between, words } = this.rules.abbreviations!;
    const fold = (x: Char) => (x !== undefined && x >= "A" && x <= "Z" ? x.toLowerCase() : x);
    for (const word of words) {
      let cursor = i;
      let shown = "";
      let matches = true;
      let first = true;
      for (const wanted of word) {
        const found = this.text[cursor];
        if (wanted === " ") {
          matches = found === " ";
          shown += between;
        } else {
          matches = found === wanted || (first && found !== undefined && fold(found) === fold(wanted));
          shown += found ?? "";
        }
        first = false;
        cursor++;
        if (!matches) break;
      }
      if (matches && !wordy(this.text[cursor])) {
        this.push(i, cursor, shown);
        return cursor;
      }
    }
    return undefined;
  }

  private hyphensOrStops(i: number): number {
    const t = this.text;
    const c = t[i];
    let count = 0;
    while (t[i + count] === c) count++;
    if (c === ".") {
      if (count === 3) this.push(i, i + 3, this.rules.ellipsis);
      return i + count;
    }
    const dashes = this.rules.dashes;
    const before = t[i - 1];
    const next = t[i + count];
    let dash: string | undefined;
    if (count === 3 && this.opensLine && spoken(next)) {
      dash = dashes.dialogue;
    } else if ((count === 2 || count === 3) && edge(before) && (edge(next) || (dashes.dialogue !== undefined && count === 3 && wordy(before) && aside(next)))) {
      const spacedRun = dashes.spacedRun !== undefined && space(before) && space(next);
      dash = spacedRun ? dashes.spacedRun : count === 2 ? dashes.double : dashes.triple;
    } else if (count === 1 && dashes.spaced !== undefined && space(before) && space(next)) {
      dash = dashes.spaced;
    } else if (count === 1 && dashes.range !== undefined && this.inRange(i)) {
      dash = dashes.range;
    }
    if (dash !== undefined) {
      if (count === 3 && dashes.beforeEm !== undefined && this.typed) this.push(i - 1, i + 3, dashes.beforeEm + dash);
      else this.push(i, i + count, dash);
    }
    return i + count;
  }

  // A lone hyphen between two figure runs, neither of which touches another hyphen.
  private inRange(i: number): boolean {
    const t = this.text;
    if (!digit(t[i - 1]) || !digit(t[i + 1])) return false;
    let first = i;
    while (first > 0 && digit(t[first - 1])) first--;
    let last = i + 1;
    while (digit(t[last])) last++;
    return t[first - 1] !== "-" && t[last] !== "-";
  }

  private quotation(i: number, double: boolean): void {
    const before = this.text[i - 1];
    const after = this.text[i + 1];
    const quotes = this.rules.quotes;
    const [opening, closing] = double ? quotes.double : quotes.single;
    const room = double ? quotes.inside : "";
    const open = double ? this.doubleOpen : this.singleOpen;
    if (!double && ((wordy(before) && wordy(after)) || ((before === undefined || space(before)) && digit(after)))) {
      this.push(i, i + 1, this.rules.apostrophe);
      return;
    }
    const boundary = before === undefined || space(before) || opener(before) || this.opened === i - 1;
    const bareAfter = after === undefined || space(after);
    const opens = boundary && (!bareAfter || !open);
    if (!opens && !double && !this.singleOpen) {
      this.push(i, i + 1, this.rules.apostrophe);
      return;
    }
    if (opens) {
      this.push(i, i + 1, opening + (bareAfter ? "" : room));
      this.opened = i;
    } else {
      this.push(i, i + 1, (before === undefined || space(before) ? "" : room) + closing);
    }
    if (double) this.doubleOpen = opens;
    else this.singleOpen = opens;
  }

  private bindings(): void {
    const binding = this.rules.binding!;
    const t = this.text;
    const n = t.length;
    const listed = (words: readonly string[], from: number, to: number) => words.includes(t.slice(from, to).join("").toLowerCase());
    for (let i = 1; i + 1 < n; i++) {
      if (t[i] !== " " || space(t[i + 1])) continue;
      if (this.inAddress(i - 1) || this.inAddress(i) || this.inAddress(i + 1)) continue;
      let s = i;
      while (s > 0 && letter(t[s - 1])) s--;
      let f = i;
      while (f > 0 && digit(t[f - 1])) f--;
      const counted = i - f;
      let e = i + 1;
      while (letter(t[e])) e++;
      const bound =
        (s < i && !wordy(t[s - 1]) && listed(binding.after, s, i) && (wordy(t[i + 1]) || lead(t[i + 1]))) ||
        (e > i + 1 && wordy(t[i - 1]) && listed(binding.before, i + 1, e) && !wordy(t[e])) ||
        (counted > 0 && this.unitFollows(i + 1, binding.units)) ||
        (binding.thousands && counted >= 1 && counted <= 3 && !wordy(t[f - 1]) && digit(t[i + 1]) && digit(t[i + 2]) && digit(t[i + 3]) && !wordy(t[i + 4]));
      if (bound && !this.edits.some((edit) => i < edit.end && i + 1 > edit.start)) {
        this.edits.push({ start: i, end: i + 1, text: binding.space });
      }
    }
    this.byStart();
  }

  private unitFollows(at: number, units: readonly string[]): boolean {
    return units.some((unit) => {
      const chars = Array.from(unit);
      return chars.every((c, k) => this.text[at + k] === c) && !letter(this.text[at + chars.length]);
    });
  }

  private invertedMarks(): void {
    const t = this.text;
    const n = t.length;
    const notes: [number, string][] = [];
    let start = 0;
    let ownQuestion = false;
    let ownExclamation = false;
    for (let i = 0; i < n;) {
      const c = t[i];
      if (this.inAddress(i)) {
        i++;
      } else if (c === "\n") {
        start = i + 1;
        ownQuestion = ownExclamation = false;
        i++;
      } else if (c === "¿" || c === "¡") {
        if (c === "¿") ownQuestion = true;
        else ownExclamation = true;
        i++;
      } else if (c === "?" || c === "!") {
        let end = i;
        while (t[end] === "?" || t[end] === "!") end++;
        let next = end;
        while (markCloser(t[next])) next++;
        if (next < n && !space(t[next])) {
          i = end;
          continue;
        }
        let prefix = "";
        const seen = new Set<string>();
        for (let k = end - 1; k >= i; k--) {
          if (seen.has(t[k]!)) continue;
          seen.add(t[k]!);
          if (t[k] === "?" && !ownQuestion) prefix += "¿";
          if (t[k] === "!" && !ownExclamation) prefix += "¡";
        }
        let first = start;
        while (first < i && !wordy(t[first]) && t[first] !== OBJECT) first++;
        if (prefix && first < i && wordy(t[first])) notes.push([first, prefix]);
        start = next;
        ownQuestion = ownExclamation = false;
        i = next;
      } else {
        if ((c === "." || c === "…" || c === ":") && space(t[i + 1])) {
          start = i + 1;
          ownQuestion = ownExclamation = false;
        }
        i++;
      }
    }
    for (const [a, prefix] of notes) this.merge(a, prefix);
    this.byStart();
  }

  private merge(a: number, prefix: string): void {
    for (const edit of this.edits) {
      if (edit.start === a) {
        edit.text = prefix + edit.text;
        return;
      }
      if (edit.start < a && a < edit.end) return;
    }
    this.edits.push({ start: a, end: a + 1, text: prefix + this.text[a] });
  }

  private byStart(): void {
    this.edits.sort((a, b) => a.start - b.start);
  }
}
