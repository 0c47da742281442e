import { describe, expect, it } from "vitest";
import { command } from "./commands";
import { panelsIn, register, shown, toggle, type Place } from "./panels";

const load = () => Promise.resolve({ Panel: () => null });
register({ id: "t-files", titleKey: "ui.workspace", place: "left", binding: null, load });
register({ id: "t-find", titleKey: "ui.workspace", place: "left", binding: null, load });
register({ id: "t-history", titleKey: "ui.workspace", place: "right", binding: null, load });

describe("the panel places", () => {
  it("list each place's panels in their order", () => {
    expect(panelsIn("left").map((p) => p.id)).toEqual(["t-files", "t-find"]);
    expect(panelsIn("right").map((p) => p.id)).toEqual(["t-history"]);
  });

  it.each<[string[], Record<Place, string | null>]>([
    [["t-files"], { left: "t-files", right: null }],
    [["t-files", "t-files"], { left: null, right: null }],
    [["t-files", "t-find"], { left: "t-find", right: null }],
    [["t-files", "t-history"], { left: "t-files", right: "t-history" }],
    [["t-files", "t-history", "t-history", "t-find"], { left: "t-find", right: null }],
    [["t-unknown"], { left: null, right: null }],
  ])("after toggling %j, show %j", (ids, expected) => {
    shown.left.value = null;
    shown.right.value = null;
    for (const id of ids) toggle(id);
    expect({ left: shown.left.value, right: shown.right.value }).toEqual(expected);
  });

  it("give each panel a command that shows and hides it", async () => {
    shown.right.value = null;
    await command("panel.t-history")?.run();
    expect(shown.right.value).toBe("t-history");
    await command("panel.t-history")?.run();
    expect(shown.right.value).toBeNull();
  });
});
