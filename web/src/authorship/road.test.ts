// The spans on the document road: taken from the core at open, carried through the
// writer's edits and an answer put in, sent with each edit, and moved over a text the core
// loaded anew.
import { ChangeSet } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { Settings } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { settings } from "../stores/settings";
import { FakeCore } from "../testing/fake-core";

let core: FakeCore;
const view = { apply() {} };

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  notices.value = [];
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
});

async function openedWithSpans(text: string, spans: { from: number; to: number; at: number }[]): Promise<docs.OpenDocument> {
  core.disk.set("/story.md", text);
  // The fake core names the first document it opens "doc-1".
  core.authorship.set("doc-1", spans);
  const doc = (await docs.open("/story.md")) as docs.OpenDocument;
  doc.views.add(view);
  return doc;
}

function type(doc: docs.OpenDocument, from: number, to: number, insert: string): void {
  docs.edit(doc, ChangeSet.of({ from, to, insert }, doc.queue?.text.length ?? 0, "\n"), view);
}

const sentSpans = () => core.requests("edit").map((edit) => edit["authorship"]);

describe("a document's spans on its way to the core", () => {
  it("are the core's at open, moved with each edit and sent with it", async () => {
    const doc = await openedWithSpans("The dog slept.", [{ from: 4, to: 13, at: 7 }]);
    expect(doc.authorship.spans.value).toEqual([{ from: 4, to: 13, at: 7 }]);
    type(doc, 0, 0, "So ");
    await doc.queue?.flush();
    type(doc, 10, 10, "!");
    await doc.queue?.flush();
    expect(sentSpans()).toEqual([
      [{ from: 7, to: 16, at: 7 }],
      [
        { from: 7, to: 10, at: 7 },
        { from: 11, to: 17, at: 7 },
      ],
    ]);
  });

  it("are not sent for a document that never had any", async () => {
    const doc = await openedWithSpans("Plain.", []);
    type(doc, 0, 0, "So ");
    await doc.queue?.flush();
    expect(sentSpans()).toEqual([undefined]);
  });

  it("are an answer's own once it went in, and the next edit carries them on", async () => {
    const doc = await openedWithSpans("The cat sat.", []);
    await docs.applyChange(doc, 0, { from: 4, to: 11, insert: "dog slept" }, [{ from: 4, to: 13, at: 9 }]);
    type(doc, 13, 13, " well");
    await doc.queue?.flush();
    expect(sentSpans()).toEqual([[{ from: 4, to: 13, at: 9 }], [{ from: 4, to: 13, at: 9 }]]);
  });

  it("follow the text the core loaded anew after it moved on", async () => {
    const doc = await openedWithSpans("The dog slept.", [{ from: 4, to: 13, at: 7 }]);
    core.replaceText(doc.id, "Once: The dog slept.");
    type(doc, 14, 14, ".");
    await doc.queue?.flush();
    expect(doc.queue?.text.toString()).toBe("Once: The dog slept..");
    expect(doc.authorship.spans.value).toEqual([{ from: 10, to: 19, at: 7 }]);
    expect(sentSpans().at(-1)).toEqual([{ from: 10, to: 19, at: 7 }]);
  });
});

describe("the spans stored for a file that changed outside", () => {
  const told = () => notices.value.map((notice) => notice.body);

  it.each([
    ["were dropped: the writer is told, naming the file", true, [{ kind: "text", key: "ui.aiMarksDropped", params: { name: "story.md" } }]],
    ["still fit: nothing is said", false, []],
  ])("%s", async (_case, cleared, expected) => {
    if (cleared) core.cleared.add("doc-1");
    const doc = await openedWithSpans("The dog slept.", []);
    expect(told()).toEqual(expected);
    expect(doc.authorship.spans.value).toEqual([]);
  });

  it("are told of once, as the core reports them once", async () => {
    core.cleared.add("doc-1");
    const doc = await openedWithSpans("The dog slept.", []);
    await docs.close(doc, false);
    await docs.open("/story.md");
    expect(told()).toHaveLength(1);
  });
});
