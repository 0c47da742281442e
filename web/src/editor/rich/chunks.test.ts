// The chunks the top-level blocks stand in: how the blocks are grouped, and that the block
// map, the walks over blocks and the writer's keys see the blocks through them, on either
// side of a chunk's edge as within one chunk.
import { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { AllSelection, EditorState, type Selection, TextSelection, type Transaction } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { writingRanges } from "../../authorship/writing";
import { BlockMap } from "./blockmap";
import { blocksOf, blockStart, chunkKeys, chunkSizes } from "./chunks";
import { furnish, type TocSpec } from "./furniture";

// `count` paragraphs "b0", "b1", ...
const paragraphs = (count: number) => Array.from({ length: count }, (_, index) => `b${index}`).join("\n\n");

const sizes = (doc: Node) => doc.children.map((chunk) => chunk.childCount);

// The position just after the first occurrence of `text`, or just before it with `before`.
function at(doc: Node, text: string, before = false): number {
  let found = -1;
  doc.descendants((node, pos) => {
    const index = node.isText ? (node.text ?? "").indexOf(text) : -1;
    if (found < 0 && index >= 0) found = pos + index + (before ? 0 : text.length);
    return found < 0;
  });
  if (found < 0) throw new Error(`no text ${text}`);
  return found;
}

// The map of `text` with its blocks cut into chunks before each block index of `cuts`.
function cutMap(text: string, cuts: readonly number[]): BlockMap {
  const map = BlockMap.of(text);
  const tr = EditorState.create({ doc: map.doc }).tr;
  for (const index of [...cuts].reverse()) tr.split(blockStart(tr.doc, index));
  expect(map.update(tr.doc).empty).toBe(true);
  return map;
}

describe("the chunks", () => {
  it.each([
    [1, [1]],
    [64, [64]],
    [65, [33, 32]],
    [200, [50, 50, 50, 50]],
  ])("hold %i blocks as built in chunks of %j", (count, expected) => {
    const map = BlockMap.of(paragraphs(count));
    expect(sizes(map.doc)).toEqual(expected);
    expect(map.ranges).toHaveLength(count);
  });

  it("hold an empty text as one empty paragraph, which takes what is typed", () => {
    const map = BlockMap.of("");
    map.doc.check();
    expect(sizes(map.doc)).toEqual([1]);
    const state = EditorState.create({ doc: map.doc });
    expect(
      map
        .update(state.tr.insertText("x", 2).doc)
        .apply(Text.of([""]))
        .toString(),
    ).toBe("x");
  });

  it("write no byte when they are joined or cut, and the ranges stay those of the blocks", () => {
    const text = "one\n\ntwo\n\nthree";
    const map = cutMap(text, [1, 2]);
    const ranges = [...map.ranges];
    const state = EditorState.create({ doc: map.doc });
    expect(map.update(state.tr.join(blockStart(state.doc, 1) - 1).doc).empty).toBe(true);
    expect([...map.ranges]).toEqual(ranges);
    expect(sizes(map.doc)).toEqual([2, 1]);
  });

  it("grown past 128 blocks by an edit are cut again, in the same step", () => {
    const text = paragraphs(100);
    const map = BlockMap.of(text);
    const state = EditorState.create({ doc: map.doc, plugins: [chunkSizes] });
    const pasted = blocksOf(BlockMap.of(paragraphs(80).replaceAll("b", "n")).doc);
    const after = state.apply(state.tr.insert(blockStart(state.doc, 25), pasted));
    expect(sizes(after.doc)).toEqual([43, 44, 43, 50]);
    const blocks = text.split("\n\n");
    const expected = [...blocks.slice(0, 25), ...paragraphs(80).replaceAll("b", "n").split("\n\n"), ...blocks.slice(25)];
    expect(
      map
        .update(after.doc)
        .apply(Text.of(text.split("\n")))
        .toString(),
    ).toBe(expected.join("\n\n"));
  });

  it("stay through a new text that leaves all their blocks as they were", () => {
    const map = BlockMap.of(paragraphs(200));
    const before = map.doc.children;
    const doc = map.retext(paragraphs(200).replace("b120", "b120\n\nnew"));
    expect(sizes(doc)).toEqual([50, 50, 51, 50]);
    expect([0, 1, 3].map((index) => doc.child(index) === before[index])).toEqual([true, true, true]);
    expect(doc.child(2)).not.toBe(before[2]);
  });
});

describe("the walks over the top-level blocks", () => {
  const text = `${paragraphs(70)}\n\n[toc]\n\n# Late heading\n\nSaid[^n].\n\n[^n]: A note.`;
  const map = BlockMap.of(text);

  it("find the headings and notes of a later chunk", () => {
    expect(sizes(map.doc)).toEqual([37, 37]);
    const set = furnish(map.doc);
    const [toc] = set.find(blockStart(map.doc, 70), blockStart(map.doc, 70) + 1);
    const entries = (toc!.spec as TocSpec).entries;
    expect(entries.map((entry) => map.doc.nodeAt(entry.pos)?.textContent)).toEqual(["Late heading"]);
    const numbered = set.find().map((decoration) => (decoration as unknown as { type: { attrs: Record<string, string> } }).type.attrs["data-number"]);
    expect(numbered.filter(Boolean)).toEqual(["1", "1"]);
  });

  it("mark the source spans of a later chunk", () => {
    const from = text.indexOf("b69");
    const marked = writingRanges(map.doc, map, [{ from, to: from + 3, at: 1 }]).map((range) => map.doc.textBetween(range.from, range.to));
    expect(marked).toEqual(["b69"]);
  });
});

// The text after `keys` with the selection `select` makes in the document of `text`, cut
// into chunks before each block index of `cuts`; the document stays valid.
function pressed(text: string, cuts: readonly number[], select: (doc: Node) => Selection, keys: readonly string[]): string {
  const map = cutMap(text, cuts);
  let state = EditorState.create({ doc: map.doc, plugins: [chunkSizes] });
  state = state.apply(state.tr.setSelection(select(state.doc)));
  for (const key of keys) {
    expect(chunkKeys[key]!(state, (tr) => (state = state.apply(tr)))).toBe(true);
  }
  state.doc.check();
  const out = map
    .update(state.doc)
    .apply(Text.of(text.split("\n")))
    .toString();
  expect(map.text.toString()).toBe(out);
  return out;
}

const caret =
  (text: string, before = false) =>
  (doc: Node) =>
    TextSelection.create(doc, at(doc, text, before));

describe("the writer's keys at a chunk's edge", () => {
  it.each([
    ["Backspace at the start of a paragraph joins it to the one before", "one\n\ntwo", caret("two", true), ["Backspace"], "onetwo"],
    ["Delete at the end of a paragraph joins the next to it", "one\n\ntwo", caret("one"), ["Delete"], "onetwo"],
    ["Backspace after a rule takes the rule away", "one\n\n---\n\ntwo", caret("two", true), ["Backspace"], "one\n\ntwo"],
    ["Backspace after a list takes the paragraph into it", "- a\n- b\n\ntwo", caret("two", true), ["Backspace"], "- a\n- b\n- two"],
    ["Backspace at the start of a list lifts its item out", "one\n\n- a\n- b", caret("a", true), ["Backspace"], "one\n\na\n\n- b"],
    ["Enter twice makes two empty paragraphs", "one\n\ntwo", caret("one"), ["Enter", "Enter"], "one\n\n\n\n\n\ntwo"],
    ["Enter splits the paragraph before it", "one\n\ntwo", caret("on"), ["Enter"], "on\n\ne\n\ntwo"],
    [
      "Backspace over a selection across it joins what is left",
      "one\n\ntwo",
      (doc: Node) => TextSelection.create(doc, at(doc, "o"), at(doc, "t")),
      ["Backspace"],
      "owo",
    ],
    ["Backspace with all selected leaves an empty text", "one\n\ntwo\n\nthree", (doc: Node) => new AllSelection(doc), ["Backspace"], ""],
  ])("%s, as within one chunk", (_name, text, select, keys, expected) => {
    const cut = text.split("\n\n").length - 1;
    expect(pressed(text, [cut], select, keys)).toBe(expected);
    expect(pressed(text, [], select, keys)).toBe(expected);
  });

  it.each([
    ["Backspace across it", [64, 64], "Backspace", caret("b64", true), [127], ["b63\n\nb64", "b63b64"]],
    ["Enter that grows a chunk past 128 blocks", [128], "Enter", caret("b10"), [43, 43, 43], ["b10\n\nb11", "b10\n\n\n\nb11"]],
  ])("%s is one change, whose undo gives the blocks back in chunks", (_name, built, key, select, grown, [typed, written]) => {
    const text = paragraphs(128);
    const map = BlockMap.of(text);
    let state = EditorState.create({ doc: map.doc, plugins: [chunkSizes] });
    const dispatch = (tr: Transaction) => void (state = state.apply(tr));
    if (built.length === 1) dispatch(state.tr.join(blockStart(state.doc, 64) - 1).setMeta("addToHistory", false));
    dispatch(state.tr.setSelection(select(state.doc)));
    const original = state.doc;
    expect(chunkKeys[key]!(state, dispatch)).toBe(true);
    expect(sizes(state.doc)).toEqual(grown);
    const before = Text.of(text.split("\n"));
    const change = map.update(state.doc);
    expect(change.apply(before).toString()).toBe(text.replace(typed!, written!));
    // The undo comes back as a change of the text, as the writing view takes it.
    const undone = map.retext(change.invert(before).apply(change.apply(before)).toString());
    expect(undone.textContent).toBe(original.textContent);
    expect(sizes(undone).every((size) => size <= 128)).toBe(true);
  });
});
