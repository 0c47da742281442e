// Between the editor's change sets and the core's edit batches: a batch lists its
// replacements in the coordinates of the text before it, ascending and not overlapping,
// which is the order a change set walks its changes in.
import { ChangeSet, type Text } from "@codemirror/state";
import type { Change } from "../services/requests.gen";

export function toBatch(changes: ChangeSet): Change[] {
  const batch: Change[] = [];
  changes.iterChanges((from, to, _fromB, _toB, inserted) => {
    batch.push({ from, to, insert: inserted.toString() });
  });
  return batch;
}

/**
 * The changes that turn `before` into `after`: their common ends stay, and in between the
 * shortest edit script by characters when it has at most MAX_STEPS steps, else one
 * replacement of the whole middle. No change cuts a surrogate pair: the core refuses
 * such offsets.
 */
export function difference(before: Text, after: Text): ChangeSet {
  const a = before.toString();
  const b = after.toString();
  let start = 0;
  const shorter = Math.min(a.length, b.length);
  while (start < shorter && a.charCodeAt(start) === b.charCodeAt(start)) start++;
  if (start > 0 && isHigh(a.charCodeAt(start - 1))) start--;
  let end = 0;
  while (end < shorter - start && a.charCodeAt(a.length - 1 - end) === b.charCodeAt(b.length - 1 - end)) end++;
  if (end > 0 && isLow(a.charCodeAt(a.length - end))) end--;
  const oldChars = Array.from(a.slice(start, a.length - end));
  const newChars = Array.from(b.slice(start, b.length - end));
  const script = editScript(oldChars, newChars) ?? [{ from: 0, to: oldChars.length, insert: newChars.join("") }];
  // Character indices of the middle to UTF-16 offsets of the whole text.
  const units = [start];
  for (const char of oldChars) units.push((units[units.length - 1] as number) + char.length);
  const changes = script.map((c) => ({ from: units[c.from] as number, to: units[c.to] as number, insert: c.insert }));
  return ChangeSet.of(changes, a.length, "\n");
}

const MAX_STEPS = 2000;

interface Replacement {
  from: number;
  to: number;
  insert: string;
}

// Myers' greedy shortest edit script, as replacements at indices of `a`; null when it
// needs more than MAX_STEPS insertions and deletions.
function editScript(a: readonly string[], b: readonly string[]): Replacement[] | null {
  if (a.length === 0 || b.length === 0) return a.length + b.length === 0 ? [] : [{ from: 0, to: a.length, insert: b.join("") }];
  const offset = MAX_STEPS + 1;
  const far = new Int32Array(2 * offset + 1);
  const trace: Int32Array[] = [];
  for (let d = 0; d <= MAX_STEPS; d++) {
    trace.push(far.slice());
    for (let k = -d; k <= d; k += 2) {
      let x = goesDown(far, offset, k, d) ? (far[offset + k + 1] as number) : (far[offset + k - 1] as number) + 1;
      let y = x - k;
      while (x < a.length && y < b.length && a[x] === b[y]) (x++, y++);
      far[offset + k] = x;
      if (x >= a.length && y >= b.length) return walkBack(trace, offset, a.length, b, d);
    }
  }
  return null;
}

// Whether diagonal k of round d is reached from k + 1 (an insertion) rather than k - 1.
function goesDown(far: Int32Array, offset: number, k: number, d: number): boolean {
  return k === -d || (k !== d && (far[offset + k - 1] as number) < (far[offset + k + 1] as number));
}

function walkBack(trace: Int32Array[], offset: number, aLength: number, b: readonly string[], steps: number): Replacement[] {
  const out: Replacement[] = [];
  let x = aLength;
  let y = b.length;
  for (let d = steps; d > 0; d--) {
    const far = trace[d] as Int32Array;
    const k = x - y;
    const down = goesDown(far, offset, k, d);
    const prevK = down ? k + 1 : k - 1;
    const prevX = far[offset + prevK] as number;
    const prevY = prevX - prevK;
    const step = down ? { from: prevX, to: prevX, insert: b[prevY] as string } : { from: prevX, to: prevX + 1, insert: "" };
    // Steps come last first; a step that ends where the one after it begins joins it.
    const after = out[out.length - 1];
    if (after && after.from === step.to) {
      after.from = step.from;
      after.insert = step.insert + after.insert;
    } else {
      out.push(step);
    }
    x = prevX;
    y = prevY;
  }
  return out.reverse();
}

/** Where the last replacement of `change` ends in the text after it (0 for no change). */
export function endOfChange(change: ChangeSet): number {
  let end = 0;
  change.iterChangedRanges((_fromA, _toA, _fromB, toB) => void (end = toB));
  return end;
}

/** Text pasted or dropped, with CR LF and lone CR made LF before it becomes an edit. */
export function pastedText(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;
