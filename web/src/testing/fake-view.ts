// A document view for tests: it keeps the text it shows, and types as the writer would.
import { ChangeSet, Text } from "@codemirror/state";
import * as docs from "../stores/documents";
import { UndoHistory } from "../editor/undo";

export class FakeView implements docs.DocumentView {
  text = Text.empty;

  /** Shows `text` afresh in the views of `doc`, which has an undo history as a mounted view gives it. */
  show(doc: docs.OpenDocument, text: string): void {
    this.text = Text.of(text.split("\n"));
    doc.views.add(this);
    doc.history ??= new UndoHistory(doc.queue!.text);
  }

  apply(change: ChangeSet): void {
    this.text = change.apply(this.text);
  }

  /** Types `text` at `at`: this view shows it first, then the document and its other views. */
  type(doc: docs.OpenDocument, at: number, text: string): void {
    const change = ChangeSet.of({ from: at, insert: text }, doc.queue?.text.length ?? 0, "\n");
    this.apply(change);
    docs.edit(doc, change, this);
  }
}
