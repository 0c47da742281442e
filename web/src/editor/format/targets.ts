// Which editor the format commands act on: each mounted view attaches itself, and the one
// focused last serves (the first attached before any is focused). The state of the one
// serving tells the menu which commands apply.
import { signal, type ReadonlySignal } from "@preact/signals";
import type { Format } from "./list";

export interface FormatTarget {
  /** Applies `format` to the view's selection, as one step of its undo history. */
  run(format: Format): void;
}

export interface FormatState {
  editable: boolean;
  /** The caret stands in a table. */
  inTable: boolean;
}

const targets: FormatTarget[] = [];
const states = new Map<FormatTarget, FormatState>();
const shown = signal<FormatState | null>(null);

/** The state of the editor the commands act on; null when there is none. */
export const formatState: ReadonlySignal<FormatState | null> = shown;

/** The editor the commands act on, if any. */
export function formatTarget(): FormatTarget | undefined {
  return targets[0];
}

function publish(): void {
  const state = targets[0] ? (states.get(targets[0]) ?? null) : null;
  const now = shown.value;
  if (state?.editable === now?.editable && state?.inTable === now?.inTable) return;
  shown.value = state && { ...state };
}

/** A view mounted; it serves once focused, or while no other is attached. */
export function attachFormat(target: FormatTarget, state: FormatState): void {
  targets.push(target);
  states.set(target, state);
  publish();
}

/** The view was focused: it serves from now on. */
export function focusFormat(target: FormatTarget): void {
  const at = targets.indexOf(target);
  if (at <= 0) return;
  targets.splice(at, 1);
  targets.unshift(target);
  publish();
}

/** The view's state changed (its selection moved, it became read-only). */
export function updateFormat(target: FormatTarget, state: FormatState): void {
  if (!states.has(target)) return;
  states.set(target, state);
  if (targets[0] === target) publish();
}

export function detachFormat(target: FormatTarget): void {
  const at = targets.indexOf(target);
  if (at < 0) return;
  targets.splice(at, 1);
  states.delete(target);
  publish();
}
