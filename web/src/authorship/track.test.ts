import { ChangeSet, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { Span } from "../services/requests.gen";
import { Authorship } from "./track";

// A document as its views would drive it: its text, and its spans taken along each change.
class Writing {
  text: Text;
  readonly authorship = new Authorship();

  constructor(text: string) {
    this.text = Text.of(text.split("\n"));
  }

  // The writer's change, or an undo or redo of one (each the same kind of change here).
  type(from: number, to: number, insert: string): ChangeSet {
    const made = ChangeSet.of({ from, to, insert }, this.text.length, "\n");
    const before = this.text;
    this.authorship.change(made, () => before);
    this.text = made.apply(before);
    return made;
  }

  // An answer put in, with the spans the text then carries.
  answer(from: number, to: number, insert: string, spans: Span[]): ChangeSet {
    const made = ChangeSet.of({ from, to, insert }, this.text.length, "\n");
    this.authorship.applied(made, this.text, spans);
    this.text = made.apply(this.text);
    return made;
  }

  // Undoes `made`, which took the text from `before`.
  undo(made: ChangeSet, before: Text): void {
    const inverse = made.invert(before);
    const now = this.text;
    this.authorship.change(inverse, () => now);
    this.text = inverse.apply(now);
  }

  get spans() {
    return this.authorship.spans.value.map(({ from, to }) => [from, to]);
  }
}

// "The cat sat." with "cat sat" [4, 11) rewritten as "dog slept" [4, 13) at time 7.
function answered(): { writing: Writing; made: ChangeSet; before: Text } {
  const writing = new Writing("The cat sat.");
  const before = writing.text;
  const made = writing.answer(4, 11, "dog slept", [{ from: 4, to: 13, at: 7 }]);
  return { writing, made, before };
}

describe("a document's spans", () => {
  it("go with an undo of the answer and come back with its redo", () => {
    const { writing, made, before } = answered();
    expect(writing.spans).toEqual([[4, 13]]);
    writing.undo(made, before);
    expect(writing.text.toString()).toBe("The cat sat.");
    expect(writing.spans).toEqual([]);
    // The redo puts the same text back: the assistant's again, not the writer's.
    writing.type(4, 11, "dog slept");
    expect(writing.spans).toEqual([[4, 13]]);
  });

  it("come back whole when text typed inside is undone", () => {
    const { writing } = answered();
    const before = writing.text;
    const typed = writing.type(7, 7, "!!");
    expect(writing.spans).toEqual([
      [4, 7],
      [9, 15],
    ]);
    writing.undo(typed, before);
    expect(writing.spans).toEqual([[4, 13]]);
  });

  it("come back when a deletion of the assistant's text is undone, and go again with its redo", () => {
    const { writing } = answered();
    const before = writing.text;
    const deleted = writing.type(4, 8, "");
    expect(writing.spans).toEqual([[4, 9]]);
    writing.undo(deleted, before);
    expect(writing.text.toString()).toBe("The dog slept.");
    expect(writing.spans).toEqual([[4, 13]]);
    writing.type(4, 8, "");
    expect(writing.spans).toEqual([[4, 9]]);
  });

  it("come back when an undo takes several typed changes back at once", () => {
    const { writing } = answered();
    const before = writing.text;
    writing.type(13, 13, "a");
    writing.type(5, 5, "b");
    writing.type(15, 15, "c");
    expect(writing.spans).toEqual([
      [4, 5],
      [6, 14],
    ]);
    // One change from the text after the last typing to the text before the first.
    const back = ChangeSet.of(
      [
        { from: 5, to: 6 },
        { from: 14, to: 16 },
      ],
      writing.text.length,
      "\n",
    );
    const now = writing.text;
    writing.authorship.change(back, () => now);
    writing.text = back.apply(now);
    expect(writing.text.eq(before)).toBe(true);
    expect(writing.spans).toEqual([[4, 13]]);
  });

  it("follow a change made outside the undo history, which undo then does not reach", () => {
    const { writing } = answered();
    writing.authorship.moved(ChangeSet.of({ from: 0, insert: ">> " }, writing.text.length, "\n"));
    expect(writing.spans).toEqual([[7, 16]]);
  });

  it("are sent only once the document has had some, and then also when none are left", () => {
    const writing = new Writing("Plain words.");
    expect(writing.authorship.sent).toBeUndefined();
    // Nothing to carry: the text before the change is not even looked at.
    writing.authorship.change(ChangeSet.of({ from: 0, insert: "x" }, 12, "\n"), () => {
      throw new Error("read the text");
    });
    writing.authorship.reset([{ from: 0, to: 5, at: 3 }]);
    expect(writing.authorship.sent).toEqual([{ from: 0, to: 5, at: 3 }]);
    writing.type(0, 12, "");
    expect(writing.authorship.sent).toEqual([]);
  });

  it("taken from the core start a history of their own", () => {
    const { writing, made, before } = answered();
    writing.authorship.reset([{ from: 0, to: 3, at: 9 }]);
    writing.undo(made, before);
    // The undo is a change like any other now: "The" stays the assistant's.
    expect(writing.spans).toEqual([[0, 3]]);
  });
});
