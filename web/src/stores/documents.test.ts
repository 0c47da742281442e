import { ChangeSet, Text } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { UndoHistory } from "../editor/undo";
import { CoreError } from "../services/errors";
import type { Settings } from "../services/requests.gen";
import { FakeCore, settle } from "../testing/fake-core";
import * as docs from "./documents";
import { notices } from "./notices";
import { settings } from "./settings";

let core: FakeCore;
const view = {
  changes: [] as ChangeSet[],
  apply(change: ChangeSet) {
    this.changes.push(change);
  },
};

function insert(doc: docs.OpenDocument, at: number, text: string): void {
  const length = doc.queue?.text.length ?? 0;
  docs.edit(doc, ChangeSet.of({ from: at, insert: text }, length, "\n"), view);
}

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  notices.value = [];
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
  view.changes = [];
});

async function opened(path: string, text: string): Promise<docs.OpenDocument> {
  core.disk.set(path, text);
  const doc = await docs.open(path);
  if (!doc) throw new Error("not opened");
  doc.views.add(view);
  // As the first view mounted makes it.
  doc.history = new UndoHistory(doc.queue!.text);
  return doc;
}

describe("the edit queue", () => {
  it("keeps one batch in flight and sends the rest, composed, once it is answered", async () => {
    const doc = await opened("/a.md", "abc");
    core.hold("edit");
    insert(doc, 3, "1");
    await settle();
    insert(doc, 4, "2");
    insert(doc, 0, "0");
    await settle();
    expect(core.requests("edit")).toHaveLength(1);
    expect(core.waiting("edit")).toBe(1);
    core.release("edit");
    await doc.queue?.flush();
    expect(core.requests("edit")).toEqual([
      { type: "edit", id: doc.id, revision: 0, changes: [{ from: 3, to: 3, insert: "1" }] },
      {
        type: "edit",
        id: doc.id,
        revision: 1,
        changes: [
          { from: 0, to: 0, insert: "0" },
          { from: 4, to: 4, insert: "2" },
        ],
      },
    ]);
    expect(core.docs.get(doc.id)?.text).toBe("0abc12");
    expect(doc.queue?.text.toString()).toBe("0abc12");
    expect(doc.info.value.revision).toBe(2);
  });

  it("reloads on a Revision refusal and sends its changes mapped over the core's new text", async () => {
    const doc = await opened("/b.md", "one two");
    core.replaceText(doc.id, "zero one two three");
    insert(doc, 3, "!");
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("zero one! two three");
    expect(doc.queue?.text.toString()).toBe("zero one! two three");
    const edits = core.requests("edit");
    expect(edits.map((e) => e["revision"])).toEqual([0, 1]);
    expect(edits[1]?.["changes"]).toEqual([{ from: 8, to: 8, insert: "!" }]);
    // The view showed "one! two" and is moved to the reloaded text around its own change.
    expect(
      view.changes
        .at(-1)
        ?.apply(Text.of(["one! two"]))
        .toString(),
    ).toBe("zero one! two three");
  });

  it("runs a save behind the edits sent before it, with their text", async () => {
    const doc = await opened("/c.md", "x");
    core.hold("edit");
    insert(doc, 1, "y");
    const saving = docs.save(doc, null);
    await settle();
    expect(core.requests("save")).toHaveLength(0);
    core.release("edit");
    const info = await saving;
    expect(core.requests().map((r) => r.type)).toEqual(["open", "chunk", "authorship", "edit", "save"]);
    expect(core.disk.get("/c.md")).toBe("xy");
    expect(info.dirty).toBe(false);
  });

  it("runs a save whose turn came as the writer typed, with the text before the keystroke", async () => {
    const doc = await opened("/t.md", "x");
    const saving = docs.save(doc, null);
    await Promise.resolve();
    insert(doc, 1, "y");
    const info = await saving;
    expect(core.disk.get("/t.md")).toBe("x");
    expect(info.revision).toBe(0);
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("xy");
  });

  it("flushes every document before a quit: nothing unanswered is left", async () => {
    const a = await opened("/q1.md", "");
    const b = await opened("/q2.md", "");
    core.hold("edit");
    insert(a, 0, "first");
    insert(b, 0, "second");
    await settle();
    insert(a, 5, " more");
    let flushed = false;
    const flushing = docs.flushAll().then(() => (flushed = true));
    await settle();
    expect(flushed).toBe(false);
    core.release("edit");
    await flushing;
    expect(core.docs.get(a.id)?.text).toBe("first more");
    expect(core.docs.get(b.id)?.text).toBe("second");
    expect(a.queue?.busy).toBe(false);
  });

  it("keeps changes the core refused, tells the writer, and sends them with the next edit", async () => {
    const doc = await opened("/d.md", "abc");
    core.docs.get(doc.id)!.text = ""; // the core's text is shorter: the batch is out of range
    insert(doc, 3, "!");
    await settle();
    await expect(doc.queue?.flush()).rejects.toBeInstanceOf(CoreError);
    expect(notices.value).toHaveLength(1);
    core.docs.get(doc.id)!.text = "abc";
    insert(doc, 4, "?");
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("abc!?");
  });
});

describe("the undo history of a document's views", () => {
  // A view that shows the text and says which changes came as an undo or redo.
  const shows = (doc: docs.OpenDocument) => {
    const shown = { text: doc.queue!.text, stepped: [] as boolean[] };
    doc.views.add({
      apply(change, fromHistory = false) {
        shown.text = change.apply(shown.text);
        shown.stepped.push(fromHistory);
      },
    });
    return shown;
  };

  it("takes a change made in one view back in every view and in the core, and makes it again", async () => {
    const doc = await opened("/u.md", "one");
    const other = shows(doc);
    insert(doc, 3, " two");
    expect(docs.undo(doc)).toBe(true);
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("one");
    expect(other.text.toString()).toBe("one");
    // The view that typed shows the undo too, as one, its caret moved to it.
    expect(view.changes).toHaveLength(1);
    expect(other.stepped).toEqual([false, true]);
    expect(docs.redo(doc)).toBe(true);
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("one two");
    expect(docs.redo(doc)).toBe(false);
  });

  it("keeps the assistant's spans as they stood before and after, and the text the core reloaded", async () => {
    const doc = await opened("/v.md", "one two");
    doc.authorship.reset([{ from: 0, to: 3, at: 5 }]);
    insert(doc, 0, "A ");
    docs.undo(doc);
    expect(doc.authorship.spans.value).toEqual([{ from: 0, to: 3, at: 5 }]);
    docs.redo(doc);
    expect(doc.authorship.spans.value).toEqual([{ from: 2, to: 5, at: 5 }]);
    core.replaceText(doc.id, "one two three");
    insert(doc, 9, "!");
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("A one two three!");
    docs.undo(doc);
    docs.undo(doc);
    await doc.queue?.flush();
    expect(core.docs.get(doc.id)?.text).toBe("one two three");
    expect(docs.undo(doc)).toBe(false);
  });
});

describe("opening and closing", () => {
  it("stays silent when another window holds the file", async () => {
    core.elsewhere.set("/held.md", "window-2");
    await expect(docs.open("/held.md")).resolves.toBeNull();
    expect(notices.value).toEqual([]);
    expect(docs.documents.value.size).toBe(0);
  });

  it("refuses to close unsaved changes unless discarded, and keeps the document", async () => {
    const doc = await opened("/e.md", "");
    insert(doc, 0, "unsaved");
    await expect(docs.close(doc, false)).rejects.toMatchObject({ key: "backend.documentSaved" });
    expect(docs.get(doc.id)).toBe(doc);
    await docs.close(doc, true);
    expect(docs.get(doc.id)).toBeUndefined();
    expect(
      core
        .requests()
        .map((r) => r.type)
        .slice(-3),
    ).toEqual(["edit", "close", "close"]);
  });

  it("loads a long text in chunks of 262,144 units", async () => {
    const text = "a".repeat(262_144 * 2 + 5);
    const doc = await opened("/long.md", text);
    expect(core.requests("chunk").map((r) => [r["from"], r["length"]])).toEqual([
      [0, 262_144],
      [262_144, 262_144],
      [524_288, 262_144],
    ]);
    expect(doc.queue?.text.toString()).toBe(text);
    expect(doc.preview.value).toHaveLength(262_144);
  });
});

describe("reopening a tab", () => {
  it.each([
    ["its unsaved text first", "/r.md", "rec-1", "unsaved words", ["recover", "authorship"]],
    ["its file when the unsaved text is gone", "/r.md", "rec-gone", "on disk", ["recover", "open", "authorship"]],
    ["its file without a recovery id", "/r.md", null, "on disk", ["open", "authorship"]],
  ])("opens %s", async (_name, path, recoveryId, text, kinds) => {
    core.disk.set("/r.md", "on disk");
    core.recoveries.set("rec-1", { path: "/r.md", text: "unsaved words" });
    const doc = await docs.reopen(path, recoveryId);
    expect(doc?.queue?.text.toString()).toBe(text);
    expect(
      core
        .requests()
        .map((r) => r.type)
        .filter((t) => t !== "chunk"),
    ).toEqual(kinds);
  });

  it("has nothing to open for an untitled tab whose unsaved text is gone", async () => {
    await expect(docs.reopen(null, "rec-gone")).rejects.toMatchObject({ key: "backend.recoveryMissing" });
    await expect(docs.reopen(null, null)).resolves.toBeNull();
  });
});

describe("a paged document", () => {
  it("edits one window of 262,144 units at the tab's offset, shifted into the whole text", async () => {
    const text = "a".repeat(262_144) + "b".repeat(262_144) + "c".repeat(10);
    core.disk.set("/huge.md", text);
    core.paged.add("/huge.md");
    const doc = await docs.open("/huge.md", 262_144);
    expect(core.requests("chunk").map((r) => [r["from"], r["length"]])).toEqual([[262_144, 262_144]]);
    expect(doc?.queue?.text.toString()).toBe("b".repeat(262_144));
    docs.edit(doc!, ChangeSet.of({ from: 1, to: 2, insert: "X" }, 262_144, "\n"), view);
    await doc?.queue?.flush();
    expect(core.requests("edit")[0]?.["changes"]).toEqual([{ from: 262_145, to: 262_146, insert: "X" }]);
    expect(core.docs.get(doc!.id)?.text.slice(262_144, 262_147)).toBe("bXb");
  });
});

describe("autosave", () => {
  it("saves a changed document with a file once the pause has passed, not one without", async () => {
    const timers: Array<{ run: () => void; ms: number }> = [];
    docs.useClock({ setTimeout: (run, ms) => timers.push({ run, ms }), clearTimeout: () => undefined });
    settings.value = { autosave: true, autosaveMs: 700 } as Settings;
    const doc = await opened("/f.md", "");
    const untitled = await docs.openUntitled("");
    insert(doc, 0, "saved soon");
    docs.edit(untitled, ChangeSet.of({ from: 0, insert: "kept" }, 0, "\n"), view);
    await doc.queue?.flush();
    await untitled.queue?.flush();
    expect(timers.map((t) => t.ms)).toEqual([700]);
    timers[0]?.run();
    await settle();
    expect(core.disk.get("/f.md")).toBe("saved soon");
    expect(core.requests("save")).toHaveLength(1);
  });
});
