import { ChangeSet, Text } from "@codemirror/state";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type Made, UndoHistory } from "./undo";

// A history over `text`, with the writer's edits and what undo and redo make of the text.
function over(text: string) {
  const history = new UndoHistory(Text.of(text.split("\n")));
  let shown = history.text;
  const change = (from: number, to: number, insert: string) => ChangeSet.of({ from, to, insert }, shown.length, "\n");
  return {
    history,
    shown: () => shown.toString(),
    edit(from: number, to: number, insert: string, made?: Made) {
      const typed = change(from, to, insert);
      history.record(typed, made);
      shown = typed.apply(shown);
    },
    reload(from: number, to: number, insert: string) {
      const moved = change(from, to, insert);
      history.moved(moved);
      shown = moved.apply(shown);
    },
    step(again = false) {
      const made = again ? history.redo() : history.undo();
      if (made) shown = made.apply(shown);
      return made !== null;
    },
  };
}

beforeEach(() => void vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => void vi.useRealTimers());

describe("the undo history of a document", () => {
  it("joins typing near in time and place into one step, and makes it again on redo", () => {
    const doc = over("ab");
    doc.edit(2, 2, "c");
    doc.edit(3, 3, "d");
    doc.edit(4, 4, "e", { event: "input.type" });
    doc.edit(4, 5, "", { event: "delete.backward" });
    expect(doc.step()).toBe(true);
    expect(doc.shown()).toBe("ab");
    expect(doc.step()).toBe(false);
    expect(doc.step(true)).toBe(true);
    expect(doc.shown()).toBe("abcd");
  });

  // What breaks the typing into steps: the edits after "ab" typed as "abc".
  const APART: Array<[string, () => void, (doc: ReturnType<typeof over>) => void]> = [
    ["a pause", () => vi.advanceTimersByTime(1_000), (doc) => doc.edit(3, 3, "d")],
    ["another place", () => {}, (doc) => doc.edit(0, 0, "d")],
    ["a paste", () => {}, (doc) => doc.edit(3, 3, "d", { event: "input.paste" })],
    ["a replace of every match", () => {}, (doc) => doc.edit(3, 3, "d", { event: "input.replace" })],
    ["a step of its own", () => {}, (doc) => doc.edit(3, 3, "d", { alone: true })],
  ];
  for (const [name, wait, next] of APART) {
    it(`makes a step of its own after ${name}`, () => {
      const doc = over("ab");
      doc.edit(2, 2, "c");
      wait();
      next(doc);
      doc.step();
      expect(doc.shown()).toBe("abc");
      doc.step();
      expect(doc.shown()).toBe("ab");
    });
  }

  it("joins no typing after a step of its own to it", () => {
    const doc = over("");
    doc.edit(0, 0, "$x$", { alone: true });
    doc.edit(3, 3, " y");
    doc.step();
    expect(doc.shown()).toBe("$x$");
  });

  it("never undoes a change the writer did not make, and carries its steps over it", () => {
    const doc = over("one two");
    doc.edit(3, 3, "!");
    doc.reload(0, 0, "zero ");
    doc.step();
    expect(doc.shown()).toBe("zero one two");
    expect(doc.step()).toBe(false);
    doc.step(true);
    expect(doc.shown()).toBe("zero one! two");
  });

  it("forgets the steps undone once the writer makes a new one", () => {
    const doc = over("a");
    doc.edit(1, 1, "b");
    doc.step();
    doc.edit(1, 1, "c");
    expect(doc.step(true)).toBe(false);
    expect(doc.shown()).toBe("ac");
  });
});
