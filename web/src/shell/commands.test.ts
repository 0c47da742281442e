import { describe, expect, it } from "vitest";
import { bindingOfEvent, commandForEvent, register } from "./commands";

const key = (key: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}, code?: string) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
  code,
});

register({ id: "test.save", titleKey: "ui.save", binding: "mod+s", run: () => undefined });
register({ id: "test.saveAs", titleKey: "ui.save", binding: "mod+shift+s", run: () => undefined });
register({ id: "test.never", titleKey: "ui.save", binding: "mod+shift+n", run: () => undefined, enabled: () => false });
register({ id: "test.undo", titleKey: "ui.undo", binding: "mod+z", run: () => undefined, keyOfEditor: true });

describe("key bindings", () => {
  it.each([
    [key("s", { ctrlKey: true }), "mod+s"],
    [key("S", { ctrlKey: true, shiftKey: true }), "mod+shift+s"],
    [key("Enter", { altKey: true }), "alt+enter"],
    [key("a"), "a"],
    // A digit with Ctrl or Alt is named by its key, whatever Shift or the layout make of it.
    [key("*", { ctrlKey: true, shiftKey: true }, "Digit8"), "mod+shift+8"],
    [key("&", { ctrlKey: true }, "Digit1"), "mod+1"],
    [key("1", { altKey: true, ctrlKey: true }, "Digit1"), "mod+alt+1"],
    [key("!", { shiftKey: true }, "Digit1"), "shift+!"],
  ])("%j is %s", (event, binding) => {
    expect(bindingOfEvent(event)).toBe(binding);
  });

  it.each([
    [{}, key("s", { ctrlKey: true }), "test.save"],
    [{ "test.save": "mod+alt+w" }, key("s", { ctrlKey: true }), undefined],
    [{ "test.save": "mod+alt+w" }, key("w", { ctrlKey: true, altKey: true }), "test.save"],
    [{ "test.saveAs": null }, key("S", { ctrlKey: true, shiftKey: true }), undefined],
    [{}, key("N", { ctrlKey: true, shiftKey: true }), undefined],
    // The editor's own key reaches the editor alone.
    [{}, key("z", { ctrlKey: true }), undefined],
  ])("with the shortcuts %j, the key runs %s", (shortcuts, event, id) => {
    expect(commandForEvent(event, shortcuts)?.id).toBe(id);
  });
});
