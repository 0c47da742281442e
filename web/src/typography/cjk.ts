// The character classes of East Asian typesetting: the air between CJK and Latin text, and
// which characters take an emphasis mark.
import { type RunEdit, wordy } from "./characters";

type Range = readonly [number, number];

function within(code: number, ranges: readonly Range[]): boolean {
  return ranges.some(([first, last]) => code >= first && code <= last);
}

const CJK: readonly Range[] = [
  [0x1100, 0x11ff],
  [0x2e80, 0x2e99],
  [0x2e9b, 0x2ef3],
  [0x2f00, 0x2fd5],
  [0x3005, 0x3005],
  [0x3007, 0x3007],
  [0x3021, 0x3029],
  [0x3038, 0x303b],
  [0x3041, 0x3096],
  [0x309d, 0x309f],
  [0x30a1, 0x30fa],
  [0x30fc, 0x30ff],
  [0x3131, 0x318e],
  [0x31f0, 0x31ff],
  [0x3400, 0x4dbf],
  [0x4e00, 0x9fff],
  [0xa960, 0xa97c],
  [0xac00, 0xd7a3],
  [0xd7b0, 0xd7fb],
  [0xf900, 0xfad9],
  [0xff66, 0xff6f],
  [0xff71, 0xff9d],
  [0xffa0, 0xffdc],
  [0x20000, 0x323af],
];

const LATIN: readonly Range[] = [
  [0x00aa, 0x00aa],
  [0x00ba, 0x00ba],
  [0x00c0, 0x02af],
  [0x0370, 0x052f],
  [0x1c80, 0x1c8f],
  [0x1d00, 0x1fff],
  [0x2c60, 0x2c7f],
  [0x2de0, 0x2dff],
  [0xa640, 0xa69f],
  [0xa720, 0xa7ff],
  [0xab30, 0xab6f],
  [0xfb00, 0xfb06],
];

const HAN: readonly Range[] = [
  [0x2e80, 0x2e99],
  [0x2e9b, 0x2ef3],
  [0x2f00, 0x2fd5],
  [0x3005, 0x3005],
  [0x3007, 0x3007],
  [0x3021, 0x3029],
  [0x3038, 0x303b],
  [0x3400, 0x4dbf],
  [0x4e00, 0x9fff],
  [0xf900, 0xfad9],
  [0x20000, 0x323af],
];

const KANA: readonly Range[] = [
  [0x3041, 0x3096],
  [0x309d, 0x309f],
  [0x30a1, 0x30fa],
  [0x30fd, 0x30ff],
  [0x31f0, 0x31ff],
  [0x32d0, 0x32fe],
  [0x3300, 0x3357],
  [0xff66, 0xff6f],
  [0xff71, 0xff9d],
];

const HANGUL: readonly Range[] = [
  [0x1100, 0x11ff],
  [0x302e, 0x302f],
  [0x3131, 0x318e],
  [0x3200, 0x321e],
  [0x3260, 0x327e],
  [0xa960, 0xa97c],
  [0xac00, 0xd7a3],
  [0xd7b0, 0xd7c6],
  [0xd7cb, 0xd7fb],
  [0xffa0, 0xffbe],
  [0xffc2, 0xffc7],
  [0xffca, 0xffcf],
  [0xffd2, 0xffd7],
  [0xffda, 0xffdc],
];

const enum Side {
  Neutral,
  Cjk,
  Latin,
}

function side(c: string): Side {
  if (/^[A-Za-z0-9]$/.test(c)) return Side.Latin;
  const code = c.codePointAt(0)!;
  if (code < 0xaa) return Side.Neutral;
  if (within(code, CJK)) return Side.Cjk;
  return within(code, LATIN) && wordy(c) ? Side.Latin : Side.Neutral;
}

/** The edits that put `separator` after the first character of each CJK-Latin or Latin-CJK pair of neighbours. */
export function autospace(run: readonly string[], separator: string): RunEdit[] {
  const edits: RunEdit[] = [];
  let previous = Side.Neutral;
  run.forEach((c, j) => {
    const current = side(c);
    if (current !== Side.Neutral && previous !== Side.Neutral && current !== previous) {
      edits.push({ start: j - 1, end: j, text: run[j - 1] + separator });
    }
    previous = current;
  });
  return edits;
}

/** Whether the character takes the emphasis mark of the style: Han always, kana under "sesame", Hangul under "dotAbove". */
export function takesMark(c: string, style: string): boolean {
  const code = c.codePointAt(0)!;
  if (within(code, HAN)) return true;
  if (style === "sesame") return within(code, KANA);
  return style === "dotAbove" && within(code, HANGUL);
}
