import { ChangeSet } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { FakeCore } from "../testing/fake-core";
import * as docs from "./documents";
import * as tabs from "./tabs";

let core: FakeCore;
const tab = (key: string, fields: Partial<tabs.Tab> = {}): tabs.Tab => ({
  key,
  documentId: null,
  path: `/${key}.md`,
  recoveryId: null,
  name: `${key}.md`,
  mode: "writing",
  location: tabs.START,
  readOnly: false,
  ...fields,
});

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  tabs.tabs.value = [];
  tabs.active.value = "";
  docs.documents.value = new Map();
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
    expect(saves.at(-1)?.tabs.map((t) => [t.key, t.mode])).toEqual([
      ["a", "source"],
      ["b", "writing"],
    ]);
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

  it.each([
    ["a", 1, "b"],
    ["c", 1, "a"],
    ["a", -1, "c"],
    ["b", -1, "a"],
  ] as const)("with %s active, moving by %i activates %s", (current, by, next) => {
    for (const key of ["a", "b", "c"]) tabs.add(tab(key));
    tabs.activate(current);
    tabs.cycle(by);
    expect(tabs.active.value).toBe(next);
  });

  it("writes readOnly only for a tab opened for reading", () => {
    tabs.add(tab("a"));
    tabs.add(tab("b", { readOnly: true }));
    const [a, b] = tabs.snapshot().tabs;
    expect(a && "readOnly" in a).toBe(false);
    expect(b?.readOnly).toBe(true);
  });

  it("stores each tab's recovery id while its document has unsaved edits, and none once saved", async () => {
    const stop = tabs.followRecoveries();
    try {
      const opened: docs.OpenDocument[] = [];
      for (const name of ["one", "two", "three"]) {
        core.disk.set(`/${name}.md`, name);
        const doc = (await docs.open(`/${name}.md`)) as docs.OpenDocument;
        tabs.add(tab(name, { documentId: doc.id }));
        opened.push(doc);
      }
      const [one, two] = opened as [docs.OpenDocument, docs.OpenDocument];
      for (const doc of [one, two]) docs.edit(doc, ChangeSet.of({ from: 0, insert: "typed " }, doc.queue?.text.length ?? 0, "\n"), { apply() {} });
      await docs.flushAll();
      await tabs.saved();
      const stored = () => (core.requests("saveWindow").at(-1)?.["snapshot"] as { tabs: Array<{ recoveryId: string | null }> }).tabs;
      expect(stored().map((t) => t.recoveryId)).toEqual([one.id, two.id, null]);
      await docs.save(one, null);
      await tabs.saved();
      expect(stored().map((t) => t.recoveryId)).toEqual([null, two.id, null]);
    } finally {
      stop();
    }
  });
});
