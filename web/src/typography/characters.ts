// The character classes the text passes share. A run is an array of characters (one
// Unicode scalar value each), so offsets count characters as the core's do; an offset
// outside the run reads as undefined, and every test is false for it.

/** Stands in a run for one inline item whose text a pass may not read. */
export const OBJECT = "\uFFFC";

const ALPHABETIC = /^\p{Alphabetic}$/u;
const ALPHANUMERIC = /^[\p{Alphabetic}\p{N}]$/u;
const UPPERCASE = /^\p{Uppercase}$/u;
const WHITE_SPACE = /^\p{White_Space}$/u;

export type Char = string | undefined;

/** White space as the typography rules list it. */
export function space(c: Char): boolean {
  if (c === undefined) return false;
  const code = c.codePointAt(0)!;
  return (
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0x85 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000
  );
}

export const whiteSpace = (c: Char): boolean => c !== undefined && WHITE_SPACE.test(c);
export const wordy = (c: Char): boolean => c !== undefined && ALPHANUMERIC.test(c);
export const letter = (c: Char): boolean => c !== undefined && ALPHABETIC.test(c);
export const upper = (c: Char): boolean => c !== undefined && UPPERCASE.test(c);
export const digit = (c: Char): boolean => c !== undefined && c >= "0" && c <= "9";

/** One replacement of a run: characters start up to end (exclusive) become `text`. */
export interface RunEdit {
  start: number;
  end: number;
  text: string;
}

/** The run's characters with the edits spliced in. */
export function spliced(run: readonly string[], edits: readonly RunEdit[]): string {
  let out = "";
  let at = 0;
  for (const edit of edits) {
    out += run.slice(at, edit.start).join("") + edit.text;
    at = edit.end;
  }
  return out + run.slice(at).join("");
}
