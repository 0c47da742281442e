// The undo history of one document, shared by all its views: the writer sees one document,
// whichever view a change was made in or whether that view was since built again. It is a
// text model of its own that takes every change of the views' text: the writer's as steps,
// the rest (a reload, a disk version adopted) as a mapping the steps are carried over.
// Typing and deleting join the step before while near it in time and place.
import { historyField, isolateHistory, redo, undo } from "@codemirror/commands";
import { type Annotation, type ChangeSet, EditorState, type Text, Transaction } from "@codemirror/state";

/** How the writer made a change, for the history to join it to the step before or not. */
export interface Made {
  /**
   * What made it, as the editors name their events: "input.type" and "delete…" (or none)
   * join the step before when near it, anything else ("input.paste", "input.replace") not.
   */
  event?: string;
  /** A step of its own, joined to nothing before or after it (an input rule, a formula made). */
  alone?: boolean;
}

export class UndoHistory {
  private state: EditorState;

  constructor(text: Text) {
    // The history's state alone, with its default grouping: the editor's whole history
    // extension would bring the editor's view into the window's first chunk.
    this.state = EditorState.create({ doc: text, extensions: [EditorState.lineSeparator.of("\n"), historyField] });
  }

  /** The text the history stands at, which every change is made against. */
  get text(): Text {
    return this.state.doc;
  }

  /** The writer's change, a step to undo (or part of the last one). */
  record(change: ChangeSet, made: Made = {}): void {
    this.update(change, [...(made.event ? [Transaction.userEvent.of(made.event)] : []), ...(made.alone ? [isolateHistory.of("full")] : [])]);
  }

  /** A change the writer did not make (a reload): no step; the steps are carried over it. */
  moved(change: ChangeSet): void {
    this.update(change, [Transaction.addToHistory.of(false)]);
  }

  /** Takes the last step back: the change that does so, null when there is none. */
  undo(): ChangeSet | null {
    return this.travel(undo);
  }

  /** Makes the last step taken back again: the change that does so, null when there is none. */
  redo(): ChangeSet | null {
    return this.travel(redo);
  }

  private update(change: ChangeSet, annotations: Annotation<unknown>[]): void {
    if (!change.empty) this.state = this.state.update({ changes: change, annotations }).state;
  }

  private travel(command: typeof undo): ChangeSet | null {
    let made: Transaction | null = null;
    command({ state: this.state, dispatch: (tr) => (made = tr) });
    if (!made) return null;
    this.state = (made as Transaction).state;
    return (made as Transaction).changes;
  }
}
