// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { MarkKeys, sourceMarkKeys, writingMarkKeys } from "./mark-keys";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { WritingView } from "../editor/rich/view";
import { SourceView } from "../editor/source";

const key = (code: string, key: string, more: KeyboardEventInit = {}) => new KeyboardEvent("keydown", { code, key, bubbles: true, cancelable: true, ...more });

// The mark each press types after the layout showed itself by the letter `letter` on the F key.
function typed(letter: string, presses: KeyboardEvent[], on = true): Array<string | null> {
  const keys = new MarkKeys(() => on);
  keys.markOf(key("KeyF", letter));
  return presses.map((press) => keys.markOf(press));
}

describe("the marks typed on other layouts", () => {
  it.each<[string, string, KeyboardEvent[], Array<string | null>]>([
    [
      "Russian: the marks in place of ё, Ё, Ю and №",
      "а",
      [key("Backquote", "ё"), key("Backquote", "Ё", { shiftKey: true }), key("Period", "Ю", { shiftKey: true }), key("Digit3", "№", { shiftKey: true })],
      ["`", "~", ">", "#"],
    ],
    [
      "Russian: х, ъ and ю stay, as does the punctuation it shares with Latin",
      "а",
      [
        key("BracketLeft", "х"),
        key("BracketRight", "ъ"),
        key("Period", "ю"),
        key("Digit4", ";", { shiftKey: true }),
        key("Backslash", "/", { shiftKey: true }),
      ],
      [null, null, null, null, null],
    ],
    [
      "Thai: the marks in place of Thai figures",
      "ด",
      [key("Digit3", "๒", { shiftKey: true }), key("Digit8", "๕", { shiftKey: true }), key("Minus", "๘", { shiftKey: true })],
      ["#", "*", "_"],
    ],
    [
      "Thai: the common letters on the bracket and figure keys stay",
      "ด",
      [key("BracketLeft", "บ"), key("BracketRight", "ล"), key("Minus", "ข"), key("Equal", "ช")],
      [null, null, null, null],
    ],
    [
      "a Latin layout keeps every key",
      "a",
      [key("Digit3", "§", { shiftKey: true }), key("Backquote", "^"), key("Period", ":", { shiftKey: true })],
      [null, null, null],
    ],
    [
      "with Ctrl or Alt held, or while composing, nothing changes",
      "а",
      [key("Backquote", "ё", { ctrlKey: true }), key("Backquote", "ё", { altKey: true }), key("Backquote", "ё", { isComposing: true })],
      [null, null, null],
    ],
  ])("%s", (_what, letter, presses, marks) => {
    expect(typed(letter, presses)).toEqual(marks);
  });

  it("follows a switch of layout at the next letter, and the setting at once", () => {
    let on = true;
    const keys = new MarkKeys(() => on);
    keys.markOf(key("KeyF", "а"));
    expect(keys.markOf(key("Backquote", "ё"))).toBe("`");
    keys.markOf(key("KeyF", "a"));
    expect(keys.markOf(key("Backquote", "ё"))).toBeNull();
    keys.markOf(key("KeyF", "а"));
    on = false;
    expect(keys.markOf(key("Backquote", "ё"))).toBeNull();
  });
});

describe("a mark key in each view", () => {
  const destroy: Array<() => void> = [];
  afterEach(() => {
    for (const end of destroy.splice(0)) end();
    document.body.replaceChildren();
  });

  const host = () => document.body.appendChild(document.createElement("div"));
  const russian = () => {
    const keys = new MarkKeys(() => true);
    keys.markOf(key("KeyF", "а"));
    return keys;
  };

  it.each([false, true])("goes in at the caret of the source view as typed, or not at all when it is read-only (%s)", (readOnly) => {
    const view = new SourceView(host(), { text: "ab", readOnly, wrap: true, onChange: () => {}, extensions: sourceMarkKeys(russian()) });
    destroy.push(() => view.destroy());
    view.view.dispatch({ selection: { anchor: 1 } });
    view.view.contentDOM.dispatchEvent(key("Backquote", "ё"));
    expect(view.view.state.doc.toString()).toBe(readOnly ? "ab" : "a`b");
  });

  it("goes in at the caret of the writing view through its typing", () => {
    const view = new WritingView(host(), {
      text: "ab",
      readOnly: false,
      label: "Writing",
      onChange: () => {},
      onUndo: () => false,
      texts: { address: "Link address", open: "Open link", alerts: {}, toc: "Contents", code: { language: "Code language", plain: "Plain text" } },
      openLink: () => {},
      plugins: [writingMarkKeys(russian())],
    });
    destroy.push(() => view.destroy());
    view.view.dom.dispatchEvent(key("Backquote", "Ё", { shiftKey: true }));
    expect(view.view.state.doc.textContent).toBe("~ab");
  });
});
