// Typing through an input method: while the writer composes, a view's own changes are held
// and go to the document road once, when the composition ends; a change from elsewhere that
// arrives meanwhile waits too, and the two are then mapped over each other (the change from
// elsewhere goes first where both insert at one place).
import type { ChangeSet } from "@codemirror/state";

export interface Released {
  /** The view's own change, on the text with the change from elsewhere applied. */
  own: ChangeSet | null;
  /** The change from elsewhere, on the view's text with its own change applied. */
  elsewhere: ChangeSet | null;
}

export class CompositionHold {
  private ownChange: ChangeSet | null = null;
  private elsewhereChange: ChangeSet | null = null;

  /** The view's own change, made after those held. */
  own(change: ChangeSet): void {
    this.ownChange = this.ownChange ? this.ownChange.compose(change) : change;
  }

  /** A change from elsewhere, on the road's text after those held. */
  elsewhere(change: ChangeSet): void {
    this.elsewhereChange = this.elsewhereChange ? this.elsewhereChange.compose(change) : change;
  }

  /**
   * Ends the hold. `own`, when given, is the view's whole own change since the hold began,
   * for a view that works it out at the end rather than change by change.
   */
  release(own: ChangeSet | null = this.ownChange): Released {
    const elsewhere = this.elsewhereChange;
    this.ownChange = null;
    this.elsewhereChange = null;
    const mine = own && !own.empty ? own : null;
    if (!elsewhere || !mine) return { own: mine, elsewhere };
    return { own: mine.map(elsewhere), elsewhere: elsewhere.map(mine, true) };
  }
}
