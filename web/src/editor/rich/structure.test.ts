// Tables, links, images and task boxes as the writing view edits them: each edit changes
// the bytes it means and no others.
import { Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { type Command, EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { blocksOf } from "./chunks";
import { linkAt, setLinkHref } from "./links";
import { toggleTask } from "./tasks";
import { schema } from "./schema";
import { tableKeys } from "./tables";

// The first position where `find` holds, searching the document in order.
function positionOf(doc: Node, find: (node: Node) => boolean): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found < 0 && find(node)) found = pos;
    return found < 0;
  });
  if (found < 0) throw new Error("no such node");
  return found;
}

// The position just after the first occurrence of `text` in the document's text nodes.
function after(doc: Node, text: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    const at = node.isText ? (node.text ?? "").indexOf(text) : -1;
    if (found < 0 && at >= 0) found = pos + at + text.length;
    return found < 0;
  });
  if (found < 0) throw new Error(`no text ${text}`);
  return found;
}

// The text after `edit` of the document of `text`, through the block map.
function edited(text: string, edit: (state: EditorState) => Transaction | null): string {
  const map = BlockMap.of(text);
  const tr = edit(EditorState.create({ doc: map.doc, schema }));
  if (!tr) throw new Error("no edit");
  const out = map
    .update(tr.doc)
    .apply(Text.of(text.split("\n")))
    .toString();
  expect(map.text.toString()).toBe(out);
  return out;
}

function typed(at: (doc: Node) => number, insert: string) {
  return (state: EditorState) => state.tr.setSelection(TextSelection.create(state.doc, at(state.doc))).insertText(insert);
}

function command(at: (doc: Node) => number, run: Command) {
  return (state: EditorState) => {
    const placed = state.apply(state.tr.setSelection(TextSelection.create(state.doc, at(state.doc))));
    let out: Transaction | null = null;
    expect(run(placed, (tr) => (out = tr))).toBe(true);
    if (!out) throw new Error("the command made no edit");
    const tr = out as Transaction;
    // The edit as one transaction from the state the test started with.
    return state.tr.replaceWith(0, state.doc.content.size, tr.doc.content);
  };
}

const TABLE = "| Name | Qty |\n|:-----|----:|\n| pear |   2 |\n|  | 7\n\nafter";

describe("a table", () => {
  it("reads as rows of cells with their alignment", () => {
    const table = blocksOf(BlockMap.of(TABLE).doc)[0]!;
    expect(table.type.name).toBe("table");
    const rows = table.content.content.map((row) => row.content.content.map((cell) => [cell.textContent, cell.attrs["header"], cell.attrs["align"]]));
    expect(rows).toEqual([
      [
        ["Name", true, "left"],
        ["Qty", true, "right"],
      ],
      [
        ["pear", false, "left"],
        ["2", false, "right"],
      ],
      [
        ["", false, "left"],
        ["7", false, "right"],
      ],
    ]);
  });

  it.each([
    ["typing in a header cell", typed((doc) => after(doc, "Name"), "s"), "| Names | Qty |\n|:-----|----:|\n| pear |   2 |\n|  | 7\n\nafter"],
    [
      "typing in an empty cell",
      typed((doc) => positionOf(doc, (n) => n.type.name === "table_cell" && n.content.size === 0) + 1, "fig"),
      "| Name | Qty |\n|:-----|----:|\n| pear |   2 |\n| fig | 7\n\nafter",
    ],
    ["typing a pipe into a cell", typed((doc) => after(doc, "pear"), "|x"), "| Name | Qty |\n|:-----|----:|\n| pear\\|x |   2 |\n|  | 7\n\nafter"],
    [
      "Enter in the last row",
      command((doc) => after(doc, "7"), tableKeys["Enter"]!),
      "| Name | Qty |\n|:-----|----:|\n| pear |   2 |\n|  | 7\n|  |  |\n\nafter",
    ],
  ])("%s changes those bytes only", (_name, edit, expected) => {
    expect(edited(TABLE, edit)).toBe(expected);
  });

  it.each([
    ["Tab", "pear", "2"],
    ["Shift-Tab", "2", "pear"],
    ["Enter", "Name", "pear"],
    ["Tab", "Qty", "pear"],
  ])("%s from the cell of %s goes to the cell of %s", (key, from, to) => {
    const doc = BlockMap.of(TABLE).doc;
    const state = EditorState.create({ doc, schema, selection: TextSelection.create(doc, after(doc, from)) });
    let next = state;
    expect(tableKeys[key]!(state, (tr) => (next = state.apply(tr)))).toBe(true);
    expect(next.selection.from).toBe(after(doc, to));
  });

  it.each(["Tab", "Enter"])("%s at the end of the last row adds a row and goes to its first cell", (key) => {
    const doc = BlockMap.of(TABLE).doc;
    const state = EditorState.create({ doc, schema, selection: TextSelection.create(doc, after(doc, "7")) });
    let next = state;
    expect(tableKeys[key]!(state, (tr) => (next = state.apply(tr)))).toBe(true);
    const typedThere = next.apply(next.tr.insertText("fig"));
    const map = BlockMap.of(TABLE);
    expect(
      map
        .update(typedThere.doc)
        .apply(Text.of(TABLE.split("\n")))
        .toString(),
    ).toBe("| Name | Qty |\n|:-----|----:|\n| pear |   2 |\n|  | 7\n| fig |  |\n\nafter");
  });

  it("keeps Shift-Tab in its first cell", () => {
    const doc = BlockMap.of(TABLE).doc;
    const state = EditorState.create({ doc, schema, selection: TextSelection.create(doc, after(doc, "Name")) });
    let moved = false;
    expect(tableKeys["Shift-Tab"]!(state, () => (moved = true))).toBe(true);
    expect(moved).toBe(false);
  });
});

describe("a link", () => {
  const text = 'See [the *docs*](https://example.org/a "Guide") today.';

  it("is its text with the address and title", () => {
    const doc = BlockMap.of(text).doc;
    const range = linkAt(EditorState.create({ doc, schema }), after(doc, "the "));
    expect(range).not.toBeNull();
    expect(range!.mark.attrs).toMatchObject({ href: "https://example.org/a", title: "Guide" });
    expect(doc.textBetween(range!.from, range!.to)).toBe("the docs");
  });

  it.each([
    ["https://example.org/b", 'See [the *docs*](https://example.org/b "Guide") today.'],
    ["my file.md", 'See [the *docs*](<my file.md> "Guide") today.'],
  ])("given the address %s writes only its destination again", (href, expected) => {
    const out = edited(text, (state) => setLinkHref(state, linkAt(state, after(state.doc, "docs"))!, href));
    expect(out).toBe(expected);
  });

  it("takes what is typed inside it into its text", () => {
    expect(
      edited(
        text,
        typed((doc) => after(doc, "the"), "se"),
      ),
    ).toBe('See [these *docs*](https://example.org/a "Guide") today.');
  });

  it.each([
    ["a reference link", "[docs][ref]\n\n[ref]: /x"],
    ["an autolink", "<https://example.org>"],
  ])("%s keeps its source as an atom", (_name, source) => {
    const doc = BlockMap.of(source).doc;
    expect(positionOf(doc, (n) => n.type.name === "raw_inline")).toBeGreaterThan(0);
  });
});

describe("an image", () => {
  it.each([
    ["![a cat](cat.png)", { src: "cat.png", alt: "a cat", title: "" }],
    ['![](<my pics/cat.png> "Tom")', { src: "my pics/cat.png", alt: "", title: "Tom" }],
  ])("%s is a picture of its link", (source, attrs) => {
    const doc = BlockMap.of(`x ${source} y`).doc;
    const image = doc.nodeAt(positionOf(doc, (n) => n.type.name === "image"))!;
    expect(image.attrs).toMatchObject({ source, ...attrs });
  });

  it("keeps its bytes when the text around it is edited", () => {
    expect(
      edited(
        "x ![a](b.png) y",
        typed((doc) => after(doc, "y"), "z"),
      ),
    ).toBe("x ![a](b.png) yz");
  });
});

describe("a task box", () => {
  it.each([
    ["- [ ] buy pears", "- [x] buy pears"],
    ["- [x] buy pears", "- [ ] buy pears"],
    ["- [X] buy pears", "- [ ] buy pears"],
    ["* [ ] a\n* [x] b", "* [x] a\n* [x] b"],
  ])("in %j toggles as one edit of its mark", (source, expected) => {
    expect(
      edited(source, (state) =>
        toggleTask(
          state,
          positionOf(state.doc, (n) => n.type.name === "task_marker"),
        ),
      ),
    ).toBe(expected);
  });
});
