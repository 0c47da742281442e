import { Text } from "@codemirror/state";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { schema } from "./schema";
import { serializeBlock } from "./serialize";
import { commonmark, gfm } from "../../testing/commonmark";

// The position just inside the first textblock of top-level block `index`, if it has one.
function firstTextPosition(doc: ReturnType<typeof BlockMap.of>["doc"], index: number): number | null {
  let offset = 0;
  for (let i = 0; i < index; i++) offset += doc.child(i).nodeSize;
  let found: number | null = null;
  doc.child(index).descendants((node, pos) => {
    if (found !== null) return false;
    if (node.isTextblock) {
      found = offset + 1 + pos + 1;
      return false;
    }
    return true;
  });
  if (doc.child(index).isTextblock) found = offset + 1;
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
    expect(map.ranges).toHaveLength(map.doc.childCount);
    let at = 0;
    map.doc.forEach((block, _offset, index) => {
      const range = map.ranges[index]!;
      expect(range.from).toBeGreaterThanOrEqual(at);
      expect(serializeBlock(block)).toBe(text.slice(range.from, range.to));
      at = range.to;
    });
    // An edit in each block that has text changes that block's bytes only.
    for (let index = 0; index < map.doc.childCount; index++) {
      const fresh = BlockMap.of(text);
      const pos = firstTextPosition(fresh.doc, index);
      if (pos === null) continue;
      const state = EditorState.create({ doc: fresh.doc, schema });
      const tr = state.tr.setSelection(TextSelection.create(state.doc, pos)).insertText("Q");
      const range = fresh.ranges[index]!;
      const change = fresh.update(tr.doc);
      const after = change.apply(Text.of(text.split("\n"))).toString();
      expect(after.slice(0, range.from)).toBe(text.slice(0, range.from));
      expect(after.slice(after.length - (text.length - range.to))).toBe(text.slice(range.to));
      expect(after.length).toBeGreaterThan(text.length);
      expect(fresh.text.toString()).toBe(after);
    }
  });
});
