import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { Block } from "../services/replies";
import type { Settings } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { FakeCore, settle } from "../testing/fake-core";
import { FakeView } from "../testing/fake-view";
import { clearAll, list, listed, loadStats, nameRefusal, overlay, rename, restore, restoreBlock, sealWhenLeaving, stats } from "./store";

let core: FakeCore;
let view: FakeView;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  notices.value = [];
  listed.value = null;
  overlay.value = null;
  nameRefusal.value = null;
  tabs.tabs.value = [];
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
});

// A document with a file whose history holds `versions`, oldest first; its text is the last.
async function withVersions(path: string, ...versions: string[]): Promise<docs.OpenDocument> {
  core.disk.set(path, versions[versions.length - 1] as string);
  const doc = await docs.open(path);
  if (!doc) throw new Error("not opened");
  const stored = core.docs.get(doc.id)!;
  for (const text of versions) core.record({ ...stored, text }, "edit");
  view = new FakeView();
  view.show(doc, versions[versions.length - 1] as string);
  await list(doc);
  return doc;
}

const version = (index: number) => listed.value?.versions?.[index] as NonNullable<NonNullable<typeof listed.value>["versions"]>[number];

const type = (doc: docs.OpenDocument, at: number, text: string) => view.type(doc, at, text);

// Restores the older of two versions while the writer types `typed` at the end, as the
// request `kind` of the restore waits for its answer.
async function restoreTypingDuring(kind: string, doc: docs.OpenDocument, typed: string): Promise<void> {
  core.hold(kind);
  const restoring = restore(doc, version(1));
  await settle();
  type(doc, 3, typed);
  core.release(kind);
  await restoring;
}

describe("restoring a version", () => {
  it("applies the core's change through an edit at its revision, with its spans, as one undoable step", async () => {
    const doc = await withVersions("/a.md", "first text", "second text");
    core.versions[0]!.spans = [{ from: 0, to: 5, at: 7 }];
    expect(listed.value?.versions?.map((v) => v.id)).toEqual([2, 1]);
    await restore(doc, version(1));
    expect(core.requests("edit")).toEqual([
      { type: "edit", id: doc.id, revision: 0, changes: [{ from: 0, to: 11, insert: "first text" }], authorship: [{ from: 0, to: 5, at: 7 }] },
    ]);
    expect(core.docs.get(doc.id)?.text).toBe("first text");
    expect(view.text.toString()).toBe("first text");
    expect(core.versions.map((v) => v.cause)).toEqual(["edit", "edit", "restore:1"]);
    expect(docs.undo(doc)).toBe(true);
    expect(view.text.toString()).toBe("second text");
  });

  it("asks again when the writer typed while the restore was prepared", async () => {
    const doc = await withVersions("/b.md", "old", "new");
    await restoreTypingDuring("historyRestore", doc, "er");
    expect(core.requests("historyRestore")).toHaveLength(2);
    expect(core.requests("edit").map((r) => r["revision"])).toEqual([0, 1]);
    expect(core.docs.get(doc.id)?.text).toBe("old");
    expect(view.text.toString()).toBe("old");
  });

  it("keeps what the writer typed while the restore's edit was on its way, after the restored text", async () => {
    const doc = await withVersions("/t.md", "old", "new");
    await restoreTypingDuring("edit", doc, "!");
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("old!");
    expect(view.text.toString()).toBe("old!");
    // The restore is a step of its own, the typing another.
    docs.undo(doc);
    expect(view.text.toString()).toBe("new!");
    docs.undo(doc);
    expect(view.text.toString()).toBe("new");
  });

  it("sends nothing when the text already is the version's", async () => {
    const doc = await withVersions("/c.md", "same");
    await restore(doc, version(0));
    expect(core.requests("edit")).toEqual([]);
    expect(docs.undo(doc)).toBe(false);
  });

  it("puts one block back, found again in a fresh comparison", async () => {
    const doc = await withVersions("/d.md", "one\n\ntwo\n\nthree", "one\n\nTWO\n\nthree");
    const changed: Block = { status: "changed", oldRange: [5, 8], newRange: [5, 8], text: "two", removedChars: [[0, 3]] };
    await restoreBlock(doc, version(1), changed);
    expect(core.requests("historyRestoreBlock")).toEqual([{ type: "historyRestoreBlock", id: doc.id, version: 1, block: 1 }]);
    expect(view.text.toString()).toBe("one\n\ntwo\n\nthree");
    docs.undo(doc);
    expect(view.text.toString()).toBe("one\n\nTWO\n\nthree");
    expect(overlay.value).toMatchObject({ kind: "compare", comparison: { summary: { changed: 0, same: 3 } } });
  });
});

describe("naming a version", () => {
  it.each([
    ["a name", "Draft for review", "Draft for review", null],
    ["only spaces, which clears it", "   ", null, null],
    ["a name with a tab", "two\twords", null, "ui.historyNameRefused"],
    ["101 characters", "x".repeat(101), null, "ui.historyNameRefused"],
  ])("with %s", async (_case, name, stored, refusal) => {
    await withVersions("/n.md", "text");
    await rename(version(0), name);
    expect(version(0).name).toBe(stored);
    expect(nameRefusal.value).toBe(refusal);
  });
});

describe("the writer leaving a document", () => {
  it("seals the history of the document left, after its edits, and of no untitled one", async () => {
    const saved = await withVersions("/s.md", "text");
    const untitled = await docs.openUntitled("");
    const tab = (key: string, doc: docs.OpenDocument) =>
      tabs.add({ key, documentId: doc.id, path: doc.info.value.path, recoveryId: null, name: "", mode: "source", location: tabs.START, readOnly: false });
    tab("saved", saved);
    tab("untitled", untitled);
    const stop = sealWhenLeaving();
    tabs.activate("saved");
    type(saved, 0, "more ");
    tabs.activate("untitled");
    tabs.activate("saved");
    await settle();
    stop();
    expect(
      core
        .requests()
        .filter((r) => r.type === "edit" || r.type === "historySeal")
        .map((r) => r.type),
    ).toEqual(["edit", "historySeal"]);
    expect(core.requests("historySeal")).toEqual([{ type: "historySeal", id: saved.id }]);
  });
});

describe("all history", () => {
  it("is cleared, and counted empty afterwards", async () => {
    await withVersions("/x.md", "one", "two");
    await loadStats();
    expect(stats.value).toEqual({ files: 1, versions: 2, bytes: 6 });
    await clearAll();
    expect(stats.value).toEqual({ files: 0, versions: 0, bytes: 0 });
    expect(listed.value?.versions).toEqual([]);
  });
});
