import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { FakeCore } from "../testing/fake-core";
import * as tabs from "./tabs";

let core: FakeCore;
const tab = (key: string, fields: Partial<tabs.Tab> = {}): tabs.Tab => ({
  key, documentId: null, path: `/${key}.md`, recoveryId: null, name: `${key}.md`, mode: "writing",
  location: tabs.START, readOnly: false, ...fields,
});

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  tabs.tabs.value = [];
  tabs.active.value = "";
});

describe("tabs", () => {
  it("stores the session once per burst of changes, ending with the last state", async () => {
    tabs.add(tab("a"));
    tabs.add(tab("b"));
    tabs.update("a", { mode: "source" });
    await tabs.saved();
    tabs.activate("a");
    await tabs.saved();
    const saves = core.requests("saveWindow").map((r) => r["snapshot"] as { active: string; tabs: Array<{ key: string; mode: string }> });
    expect(saves.length).toBeLessThanOrEqual(3);
    expect(saves.at(-1)?.active).toBe("a");
    expect(saves.at(-1)?.tabs.map((t) => [t.key, t.mode])).toEqual([["a", "source"], ["b", "writing"]]);
  });

  it.each([
    [["a", "b", "c"], "b", "b", "c"],
    [["a", "b", "c"], "c", "c", "b"],
    [["a", "b", "c"], "a", "b", "a"],
    [["a"], "a", "a", ""],
  ])("of %j with %s active, closing %s activates %j", (keys, current, closed, next) => {
    for (const key of keys) tabs.add(tab(key));
    tabs.activate(current);
    tabs.removeTab(closed);
    expect(tabs.active.value).toBe(next);
  });

  it("writes readOnly only for a tab opened for reading", () => {
    tabs.add(tab("a"));
    tabs.add(tab("b", { readOnly: true }));
    const [a, b] = tabs.snapshot().tabs;
    expect(a && "readOnly" in a).toBe(false);
    expect(b?.readOnly).toBe(true);
  });
});
