// List markers as written: a bullet ("-", "*", "+") or a number of up to nine digits with
// "." or ")", and the white space after it. Both views count and copy markers through these,
// so that an item they add or move reads as the items around it.

const ORDERED = /^(\d{1,9})([.)][ \t]*)$/;

/** The number of an ordered marker ("12. " gives 12), null for a bullet. */
export function markerNumber(marker: string): number | null {
  const match = ORDERED.exec(marker);
  return match ? Number(match[1]) : null;
}

/** `marker` with its number set to `number`, its delimiter and spacing kept; a bullet as it is. */
export function withNumber(marker: string, number: number): string {
  return marker.replace(ORDERED, (_all, _digits, rest: string) => `${number}${rest}`);
}

/** The marker of the item after one marked `marker`: a number counts on, a bullet repeats. */
export function nextMarker(marker: string): string {
  const number = markerNumber(marker);
  return number === null ? marker : withNumber(marker, number + 1);
}

/**
 * The marker of an item that comes to stand after the item marked `previous` in a list, or
 * first in a list of its own (`previous` null): it takes the form of the item before it;
 * first, a bullet stays and a number starts at 1.
 */
export function markerAfter(previous: string | null, own: string): string {
  if (previous !== null) return nextMarker(previous);
  return markerNumber(own) === null ? own : withNumber(own, 1);
}

/**
 * Whether the numbers of a list count on from item to item, as against repeating one
 * number ("1." on every item): a list of fewer than two items counts.
 */
export function counts(numbers: readonly (number | null)[]): boolean {
  return numbers.length < 2 || numbers.some((number) => number !== numbers[0]);
}
