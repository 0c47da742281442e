// The authorship of one open document: the spans of the text the views show, carried
// through every change, sent with every edit once the document has had any, and put back
// when the writer undoes or redoes a change (the text then stands as it did, and so do
// its spans, whichever view the undo came from).
import type { ChangeSet, Text } from "@codemirror/state";
import { signal } from "@preact/signals";
import type { Span } from "../services/requests.gen";
import { joined, mapSpans } from "./spans";

// How many changes back an undo or redo finds the spans the text had.
const STEPS = 100;

// One change as the text and its spans stood before and after it.
interface Step {
  before: State;
  after: State;
}

interface State {
  text: Text;
  spans: readonly Span[];
}

type Side = keyof Step;

export class Authorship {
  /** The spans of the text the views show, in order, none overlapping. */
  readonly spans = signal<readonly Span[]>([]);
  private tracking = false;
  private done: Step[] = [];
  private undone: Step[] = [];

  /**
   * What an edit carries: the current spans once the document has had any (an empty list
   * then says the last ones have gone), else nothing.
   */
  get sent(): Span[] | undefined {
    return this.tracking ? [...this.spans.value] : undefined;
  }

  /** Takes the core's spans (the document opened, the text loaded again); no history. */
  reset(spans: readonly Span[]): void {
    this.done = [];
    this.undone = [];
    this.set(joined(spans));
  }

  /**
   * `change` took the text from `textBefore()`. An undo or redo of earlier changes (the
   * text stands as it did before or after them) takes the spans it had then; any other
   * change moves and trims the spans, and what it inserted is the writer's. A document that
   * never had spans costs nothing here.
   */
  change(change: ChangeSet, textBefore: () => Text): void {
    if (change.empty || !this.tracking) return;
    const before = textBefore();
    const after = change.apply(before);
    if (this.back(before, after) || this.forward(before, after)) return;
    this.record(before, after, mapSpans(this.spans.value, change));
  }

  /** `change` took the text from `before`, and the text then carries `spans` (an answer put in). */
  applied(change: ChangeSet, before: Text, spans: readonly Span[]): void {
    this.record(before, change.apply(before), joined(spans));
  }

  /** A change the views took outside their undo history (a reload): the spans follow it. */
  moved(change: ChangeSet): void {
    this.set(mapSpans(this.spans.value, change));
  }

  private record(before: Text, after: Text, spans: Span[]): void {
    this.done.push({ before: { text: before, spans: this.spans.value }, after: { text: after, spans } });
    if (this.done.length > STEPS) this.done.shift();
    this.undone = [];
    this.set(spans);
  }

  // An undo of the last steps, or of several at once (typing the editor undoes in one go).
  private back(before: Text, after: Text): boolean {
    return this.travel(this.done, this.undone, "before", before, after);
  }

  private forward(before: Text, after: Text): boolean {
    return this.travel(this.undone, this.done, "after", before, after);
  }

  // The text went from `before` back to where the last steps of `from` leave it on `side`:
  // those steps go over to `to`, and the spans are the ones the text had there.
  private travel(from: Step[], to: Step[], side: Side, before: Text, after: Text): boolean {
    const top = from[from.length - 1];
    if (!top || !top[side === "before" ? "after" : "before"].text.eq(before)) return false;
    for (let index = from.length - 1; index >= 0; index--) {
      const reached = (from[index] as Step)[side];
      if (!reached.text.eq(after)) continue;
      to.push(...from.splice(index).reverse());
      this.set(reached.spans);
      return true;
    }
    return false;
  }

  private set(spans: readonly Span[]): void {
    if (spans.length > 0) this.tracking = true;
    this.spans.value = spans;
  }
}
