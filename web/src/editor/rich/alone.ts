// The writing view's changes that make an undo step of their own, joined to no typing before
// or after them: an input rule that makes an element, a formula made by the command, a
// replace of every match.
import type { Transaction } from "prosemirror-state";

const ALONE = "kimbet:alone";

/** Marks `tr` as a step of its own; answers it. */
export const alone = (tr: Transaction): Transaction => tr.setMeta(ALONE, true);

export const isAlone = (tr: Transaction): boolean => tr.getMeta(ALONE) === true;
