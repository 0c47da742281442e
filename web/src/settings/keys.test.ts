import { describe, expect, it } from "vitest";
import type { Command } from "../shell/commands";
import { acceleratorBinding, keptBinding, recordAccelerator, recordBinding, sharers, type KeyPress } from "./keys";

const press = (key: string, code: string, held = ""): KeyPress => ({
  key,
  code,
  ctrlKey: held.includes("c"),
  altKey: held.includes("a"),
  shiftKey: held.includes("s"),
  metaKey: held.includes("m"),
});

describe("a recorded command binding", () => {
  it.each([
    [press("S", "KeyS", "cs"), { text: "mod+shift+s" }],
    [press("k", "KeyK", "ca"), { text: "mod+alt+k" }],
    // A digit by its key's place, whatever Shift makes of it.
    [press("*", "Digit8", "cs"), { text: "mod+shift+8" }],
    [press(" ", "Space", "c"), { text: "mod+space" }],
    [press("+", "Equal", "cs"), { text: "mod+shift+plus" }],
    [press("ArrowUp", "ArrowUp", "a"), { text: "alt+arrowup" }],
    // A Cyrillic letter is no key the core keeps.
    [press("и", "KeyB", "c"), { problem: "ui.shortcutKeyUnusable" }],
    [press("F5", "F5", "c"), { problem: "ui.shortcutKeyUnusable" }],
    [press("s", "KeyS"), { problem: "ui.shortcutNeedsModifier" }],
    [press("S", "KeyS", "s"), { problem: "ui.shortcutNeedsModifier" }],
  ])("%j records %j", (event, recorded) => {
    expect(recordBinding(event)).toEqual(recorded);
  });

  it.each([
    ["mod+shift+k", true],
    ["ctrl+alt+arrowup", true],
    ["alt+/", true],
    ["mod+shift+alt+ctrl+arrowright", true],
    ["shift+k", false],
    ["mod+mod+k", false],
    ["mod+K", false],
    ["Mod+k", false],
    ["mod+f5", false],
    ["mod+", false],
    ["k", false],
  ])("%s is kept by the core: %s", (binding, kept) => {
    expect(keptBinding(binding)).toBe(kept);
  });
});

describe("a recorded capture shortcut", () => {
  it.each([
    [press("s", "KeyS", "ca"), { text: "Control+Alt+S" }],
    // By the key's place on a Cyrillic layout too.
    [press("ы", "KeyS", "cs"), { text: "Control+Shift+S" }],
    [press("$", "Digit4", "ms"), { text: "Shift+Super+4" }],
    [press("F12", "F12", "a"), { text: "Alt+F12" }],
    [press("[", "BracketLeft", "c"), { problem: "ui.shortcutKeyUnusable" }],
    [press("4", "Digit4", "s"), { problem: "ui.shortcutNeedsModifier" }],
  ])("%j records %j", (event, recorded) => {
    expect(recordAccelerator(event)).toEqual(recorded);
  });

  it.each([
    ["Control+Alt+S", "mod+alt+s"],
    ["Shift+Control+P", "mod+shift+p"],
    ["Super+Shift+4", null],
  ])("%s runs what %s does in the window", (accelerator, binding) => {
    expect(acceleratorBinding(accelerator)).toBe(binding);
  });
});

describe("shared keys", () => {
  const command = (id: string, binding: string | null, keyOfEditor = false): Command => ({ id, titleKey: id, binding, run: () => undefined, keyOfEditor });
  const list = [
    command("save", "mod+s"),
    command("saveAs", "mod+shift+s"),
    command("print", "mod+p"),
    command("undo", "mod+z", true),
    command("quick", "mod+z"),
  ];
  const shared = (capture: string | null, own: Record<string, string | null> = {}) =>
    sharers(
      list,
      (c) => (c.id in own ? (own[c.id] as string | null) : c.binding),
      { binding: capture, title: "capture" },
      (c) => c.id,
      "",
    );

  it("names the other holders of each binding, the capture shortcut among them", () => {
    expect(shared("mod+p", { saveAs: "mod+s" })).toEqual(
      new Map([
        ["save", ["saveAs"]],
        ["saveAs", ["save"]],
        ["print", ["capture"]],
        ["", ["print"]],
      ]),
    );
  });

  it("leaves out the editor's own keys and removed bindings", () => {
    expect(shared(null, { save: null, saveAs: null })).toEqual(new Map());
  });
});
