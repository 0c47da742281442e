import { describe, expect, it } from "vitest";
import { bindingOfEvent, commandForEvent, register } from "./commands";

const key = (key: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
  key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods,
});

register({ id: "test.save", titleKey: "ui.save", binding: "mod+s", run: () => undefined });
register({ id: "test.saveAs", titleKey: "ui.save", binding: "mod+shift+s", run: () => undefined });

describe("key bindings", () => {
  it.each([
    [key("s", { ctrlKey: true }), "mod+s"],
    [key("S", { ctrlKey: true, shiftKey: true }), "mod+shift+s"],
    [key("Enter", { altKey: true }), "alt+enter"],
    [key("a"), "a"],
  ])("%j is %s", (event, binding) => {
    expect(bindingOfEvent(event)).toBe(binding);
  });

  it.each([
    [{}, key("s", { ctrlKey: true }), "test.save"],
    [{ "test.save": "mod+alt+w" }, key("s", { ctrlKey: true }), undefined],
    [{ "test.save": "mod+alt+w" }, key("w", { ctrlKey: true, altKey: true }), "test.save"],
    [{ "test.saveAs": null }, key("S", { ctrlKey: true, shiftKey: true }), undefined],
  ])("with the shortcuts %j, the key runs %s", (shortcuts, event, id) => {
    expect(commandForEvent(event, shortcuts)?.id).toBe(id);
  });
});
