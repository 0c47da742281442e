// Which editor the format commands act on: the view focused last (editor/serving.ts). The
// state of the one serving tells the menu which commands apply.
import type { ReadonlySignal } from "@preact/signals";
import { Serving } from "../serving";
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

const serving = new Serving<FormatTarget, FormatState>((a, b) => a.editable === b.editable && a.inTable === b.inTable);

/** The state of the editor the commands act on; null when there is none. */
export const formatState: ReadonlySignal<FormatState | null> = serving.state;

/** The editor the commands act on, if any. */
export const formatTarget = (): FormatTarget | undefined => serving.current();

/** A view mounted; it serves once focused, or while no other is attached. */
export const attachFormat = (target: FormatTarget, state: FormatState) => serving.attach(target, state);

/** The view was focused: it serves from now on. */
export const focusFormat = (target: FormatTarget) => serving.focus(target);

/** The view's state changed (its selection moved, it became read-only). */
export const updateFormat = (target: FormatTarget, state: FormatState) => serving.update(target, state);

export const detachFormat = (target: FormatTarget) => serving.detach(target);
