import { ChangeSet } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge, type Payload } from "../services/bridge";
import { saveDocument } from "../shell/actions";
import { setUp } from "../shell/feature";
import { UndoHistory } from "../editor/undo";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { FakeCore, settle } from "../testing/fake-core";
import { carryPictures } from "./save";

// The fake core, with the save panel answering `chosen`.
class SavingCore extends FakeCore {
  chosen: string | null = "/new/notes.md";

  override invoke(cmd: string, payload: Payload): Promise<unknown> {
    if (cmd === "plugin:dialog|save") return Promise.resolve(this.chosen);
    return super.invoke(cmd, payload);
  }
}

let core: SavingCore;

// The pictures' part of saving, as the window's list of features sets it up.
setUp([{ moving: carryPictures }]);

beforeEach(() => {
  core = new SavingCore();
  useBridge(core);
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  notices.value = [];
});

async function untitled(text: string) {
  const doc = await docs.openUntitled(text);
  const applied: ChangeSet[] = [];
  doc.views.add({ apply: (change) => void applied.push(change) });
  // As the first view mounted makes it.
  doc.history = new UndoHistory(doc.queue!.text);
  return { doc, applied };
}

const kinds = () =>
  core
    .requests()
    .map((r) => r.type)
    .filter((type) => ["prepareAssets", "edit", "save"].includes(type));

describe("carrying pictures on the first save", () => {
  it("prepares, applies the plan as one undoable step, then saves the text it made", async () => {
    core.images.set("pics/cat.png", "data:image/png;base64,AAAA");
    core.images.set("dog.png", "data:image/png;base64,BBBB");
    const { doc, applied } = await untitled("![cat](pics/cat.png) and ![dog](dog.png)\n");
    expect(await saveDocument(doc)).toBe(true);
    expect(kinds()).toEqual(["prepareAssets", "edit", "save"]);
    expect(core.requests("prepareAssets")).toEqual([{ type: "prepareAssets", id: doc.id, path: "/new/notes.md", revision: 0 }]);
    expect(core.requests("edit")).toHaveLength(1);
    expect(core.disk.get("/new/notes.md")).toBe("![cat](<assets/cat.png>) and ![dog](<assets/dog.png>)\n");
    expect(applied).toHaveLength(1);
    expect(docs.undo(doc)).toBe(true);
    expect(doc.queue?.text.toString()).toBe("![cat](pics/cat.png) and ![dog](dog.png)\n");
    expect(notices.value).toEqual([]);
  });

  it("saves at once when nothing moves, and never prepares a save into the same folder", async () => {
    const { doc } = await untitled("no pictures\n");
    await saveDocument(doc);
    core.chosen = "/new/other.md";
    await saveDocument(doc, true);
    expect(kinds()).toEqual(["prepareAssets", "save", "save"]);
  });

  it("prepares again when the writer typed while the plan was made", async () => {
    core.images.set("cat.png", "data:image/png;base64,AAAA");
    const { doc } = await untitled("![cat](cat.png)");
    core.hold("prepareAssets");
    const saved = saveDocument(doc);
    await settle();
    docs.edit(doc, ChangeSet.of({ from: 15, insert: " typed" }, 15), { apply: () => undefined });
    core.release("prepareAssets");
    expect(await saved).toBe(true);
    expect(core.requests("prepareAssets").map((r) => r["revision"])).toEqual([0, 1]);
    expect(core.disk.get("/new/notes.md")).toBe("![cat](<assets/cat.png>) typed");
  });

  it("lists the pictures left behind and still saves", async () => {
    core.images.set("here.png", "data:image/png;base64,AAAA");
    const { doc } = await untitled("![a](gone.png) ![b](here.png) ![c](lost%20one.png)");
    await saveDocument(doc);
    expect(core.disk.get("/new/notes.md")).toBe("![a](gone.png) ![b](<assets/here.png>) ![c](lost%20one.png)");
    expect(notices.value.map((n) => n.body)).toEqual(
      ["gone.png", "lost%20one.png"].map((path) => ({
        kind: "error",
        error: {
          code: "Localized",
          message: { key: "ui.imageNotCarried", details: { code: "Localized", message: { key: "backend.imageMissing", values: { path } } } },
        },
      })),
    );
  });

  it("saves nothing when the core refuses the plan", async () => {
    const { doc } = await untitled("![a](a.png)");
    core.hold("prepareAssets");
    const saved = saveDocument(doc);
    await settle();
    core.docs.delete(doc.id);
    core.release("prepareAssets");
    await expect(saved).rejects.toMatchObject({ value: { message: { key: "backend.closed" } } });
    expect(kinds()).toEqual(["prepareAssets"]);
  });

  it("gives up after three plans the text moved away from", async () => {
    core.images.set("cat.png", "data:image/png;base64,AAAA");
    const { doc } = await untitled("![cat](cat.png)");
    // The core's text moves on after every plan, as when another program keeps writing.
    const answer = core.invoke.bind(core);
    core.invoke = async (cmd, payload) => {
      const reply = await answer(cmd, payload);
      const request = "args" in payload ? (payload.args["request"] as { type?: string } | undefined) : undefined;
      if (request?.type === "prepareAssets") core.replaceText(doc.id, "![cat](cat.png)");
      return reply;
    };
    await expect(saveDocument(doc)).rejects.toMatchObject({ value: { code: "Revision" } });
    expect(core.requests("prepareAssets")).toHaveLength(3);
    expect(core.requests("save")).toEqual([]);
  });
});
