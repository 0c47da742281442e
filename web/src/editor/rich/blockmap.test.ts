import { Text } from "@codemirror/state";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { blocksOf, blockStart } from "./chunks";
import { schema } from "./schema";

const apply = (text: string, map: BlockMap, edit: (state: EditorState) => EditorState["tr"]) => {
  const state = EditorState.create({ doc: map.doc, schema });
  const change = map.update(edit(state).doc);
  return change.apply(Text.of(text.split("\n"))).toString();
};

describe("the block map", () => {
  it.each([
    ["typing in the second paragraph", "one *a*\n\ntwo _b_\n\nthree", 11, "X", "one *a*\n\ntwXo _b_\n\nthree"],
    ["typing into a list item", "- a\n- b\n\nend", 10, "!", "- a\n- b!\n\nend"],
    ["typing markup characters as text", "plain", 7, "[", "plain\\["],
    ["typing into a quote", "> said\n> more\n\nx", 4, "Q", "> sQaid\n> more\n\nx"],
  ])("%s changes that block's bytes only", (_name, text, pos, insert, after) => {
    const map = BlockMap.of(text);
    expect(apply(text, map, (s) => s.tr.setSelection(TextSelection.create(s.doc, pos)).insertText(insert))).toBe(after);
    expect(map.text.toString()).toBe(after);
  });

  it("takes a removed block away with its blank line", () => {
    const text = "one\n\ntwo\n\nthree";
    const map = BlockMap.of(text);
    const after = apply(text, map, (s) => s.tr.delete(blockStart(s.doc, 1), blockStart(s.doc, 2)));
    expect(after).toBe("one\n\nthree");
    expect([...map.ranges]).toEqual([
      { from: 0, to: 3 },
      { from: 5, to: 10 },
    ]);
  });

  it("adds a new block after the last one", () => {
    const text = "one";
    const map = BlockMap.of(text);
    const after = apply(text, map, (s) => s.tr.insert(s.doc.content.size, schema.node("paragraph", null, [schema.text("two")])));
    expect(after).toBe("one\n\ntwo");
  });

  it("keeps the nodes of blocks a new text leaves alone", () => {
    const map = BlockMap.of("# Title\n\nbody\n\n| a |\n|---|\n| 1 |\n");
    const [title, body, table] = blocksOf(map.doc);
    const [kept, rebuilt, same] = blocksOf(map.retext("# Title\n\nbody, longer\n\n| a |\n|---|\n| 1 |\n"));
    expect(kept).toBe(title);
    expect(rebuilt).not.toBe(body);
    expect(same).toBe(table);
    expect(table!.type.name).toBe("table");
  });
});
