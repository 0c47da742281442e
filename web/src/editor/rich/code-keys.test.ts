// The keys that leave a code block in the writing view, read back as the Markdown they make.
import { Text } from "@codemirror/state";
import { EditorState, TextSelection } from "prosemirror-state";
import { describe, expect, it } from "vitest";
import { BlockMap } from "./blockmap";
import { codeKeys } from "./code-keys";
import { schema } from "./schema";

// The text after `key` with the caret just after the first `at` in the code, then "after" typed;
// null when the key leaves the caret to the editor's own handling.
function pressed(text: string, at: string, key: string): string | null {
  const map = BlockMap.of(text);
  let caret = -1;
  map.doc.descendants((node, pos) => {
    if (caret < 0 && node.isText && node.text!.includes(at)) caret = pos + node.text!.indexOf(at) + at.length;
    return caret < 0;
  });
  const state = EditorState.create({ doc: map.doc, schema, selection: TextSelection.create(map.doc, caret) });
  let next: EditorState | null = null;
  if (!codeKeys[key]!(state, (tr) => (next = state.apply(tr)))) return null;
  const typed = next!.apply(next!.tr.insertText("after"));
  return map
    .update(typed.doc)
    .apply(Text.of(text.split("\n")))
    .toString();
}

describe("leaving a code block", () => {
  it.each([
    ["→ at its very end", "```js\nlet x = 1\n```", "1", "ArrowRight", "```js\nlet x = 1\n```\n\nafter"],
    ["↓ on its last line", "```js\nlet x = 1\n```", "let", "ArrowDown", "```js\nlet x = 1\n```\n\nafter"],
    ["Enter on its empty last line", "```js\nlet x = 1\n\n```", "1\n", "Enter", "```js\nlet x = 1\n```\n\nafter"],
  ])("%s goes on in a paragraph after it", (_name, text, at, key, expected) => {
    expect(pressed(text, at, key)).toBe(expected);
  });

  it.each([
    ["→ before its end", "```\nab\n```", "a", "ArrowRight"],
    ["↓ above its last line", "```\na\nb\n```", "a", "ArrowDown"],
    ["→ at its end with a paragraph after it", "```\nab\n```\n\nnext", "ab", "ArrowRight"],
    ["Enter after code", "```\nab\n```", "ab", "Enter"],
  ])("%s is left to the editor", (_name, text, at, key) => {
    expect(pressed(text, at, key)).toBeNull();
  });
});
