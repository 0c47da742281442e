import { Text } from "@codemirror/state";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { blocksOf, blockStart, eachBlock } from "./chunks";
import { schema } from "./schema";
import { serializeBlock } from "./serialize";
import { commonmark, gfm } from "../../testing/commonmark";

// The position just inside the first textblock of top-level block `index`, if it has one.
function firstTextPosition(doc: ReturnType<typeof BlockMap.of>["doc"], index: number): number | null {
  const offset = blockStart(doc, index);
  const block = blocksOf(doc)[index]!;
  let found: number | null = null;
  block.descendants((node, pos) => {
    if (found !== null) return false;
    if (node.isTextblock) {
      found = offset + 1 + pos + 1;
      return false;
    }
    return true;
  });
  if (block.isTextblock) found = offset + 1;
  return found;
}

describe.each([
  ["the CommonMark spec", commonmark],
  ["the GFM spec", gfm],
])("every example of %s", (_name, cases) => {
  it("has examples", () => {
    expect(cases.length).toBeGreaterThan(600);
  });

  it.each(cases)("example %i maps its blocks byte-exact and keeps an edit inside its block", (_n, text) => {
    const map = BlockMap.of(text);
    const count = blocksOf(map.doc).length;
    expect(map.ranges).toHaveLength(count);
    let at = 0;
    eachBlock(map.doc, (block, _pos, index) => {
      const range = map.ranges.at(index)!;
      expect(range.from).toBeGreaterThanOrEqual(at);
      expect(serializeBlock(block)).toBe(text.slice(range.from, range.to));
      at = range.to;
    });
    // An edit in each block that has text changes that block's bytes only.
    for (let index = 0; index < count; index++) {
      const fresh = BlockMap.of(text);
      const pos = firstTextPosition(fresh.doc, index);
      if (pos === null) continue;
      const state = EditorState.create({ doc: fresh.doc, schema });
      const tr = state.tr.setSelection(TextSelection.create(state.doc, pos)).insertText("Q");
      const range = fresh.ranges.at(index)!;
      const change = fresh.update(tr.doc);
      const after = change.apply(Text.of(text.split("\n"))).toString();
      expect(after.slice(0, range.from)).toBe(text.slice(0, range.from));
      expect(after.slice(after.length - (text.length - range.to))).toBe(text.slice(range.to));
      expect(after.length).toBeGreaterThan(text.length);
      expect(fresh.text.toString()).toBe(after);
    }
  });
});
