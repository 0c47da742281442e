import { ChangeSet, Text } from "@codemirror/state";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { Settings } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { FakeCore } from "../testing/fake-core";
import { alerts, choose, compare, comparing, pollStatuses, resolve, showGit } from "./store";

let core: FakeCore;
const view = {
  changes: [] as ChangeSet[],
  apply(change: ChangeSet) {
    this.changes.push(change);
  },
};

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  notices.value = [];
  alerts.value = new Map();
  comparing.value = null;
  tabs.tabs.value = [];
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
  view.changes = [];
});

async function opened(path: string, text: string, offset = 0): Promise<docs.OpenDocument> {
  core.disk.set(path, text);
  const doc = await docs.open(path, offset);
  if (!doc) throw new Error("not opened");
  doc.views.add(view);
  return doc;
}

function type(doc: docs.OpenDocument, at: number, text: string): void {
  docs.edit(doc, ChangeSet.of({ from: at, insert: text }, doc.queue?.text.length ?? 0, "\n"), view);
}

// The text the views show once every change they were told of is applied.
const shown = (before: string) => view.changes.reduce((text, change) => change.apply(text), Text.of(before.split("\n"))).toString();

const texts = () => notices.value.map((n) => (n.body.kind === "text" ? [n.body.key, n.body.params] : ["error", n.body.error]));

describe("the statuses poll", () => {
  it.each([
    [0, []],
    [1000, [1000]],
    [1001, [1000, 1]],
    [2500, [1000, 1000, 500]],
  ])(
    "asks about %i documents with a file in calls of at most 1000 ids",
    async (count, calls) => {
      for (let i = 0; i < count; i++) await opened(`/d/${i}.md`, "");
      await docs.openUntitled("not asked about");
      await pollStatuses();
      expect(core.requests("statuses").map((r) => (r["ids"] as string[]).length)).toEqual(calls);
      for (const doc of docs.documents.value.values()) expect(doc.status.value?.state ?? "never asked").toBe(doc.info.value.path ? "ready" : "never asked");
    },
    30_000,
  );

  it("renames the tab of a document whose file was found under a new name", async () => {
    const doc = await opened("/d/old.md", "text");
    tabs.add({ key: "k", documentId: doc.id, path: "/d/old.md", recoveryId: null, name: "old.md", mode: "source", location: tabs.START, readOnly: false });
    const info = { ...doc.info.value, path: "/d/new.md", name: "new.md" };
    core.statuses.set(doc.id, { external: false, message: null, state: "ready", token: "t2", info });
    await pollStatuses();
    expect(doc.info.value.name).toBe("new.md");
    expect(tabs.tabs.value[0]).toMatchObject({ path: "/d/new.md", name: "new.md" });
  });
});

describe("a clean document whose file changed", () => {
  it.each([
    ["in one chunk", 262_144, "the new text on disk"],
    ["in short chunks", 4, "the new text on disk"],
    ["when the file is now empty", 4, ""],
  ])("reloads itself %s, each chunk asked from where the last one ended", async (_case, units, disk) => {
    const doc = await opened("/r.md", "old text");
    core.diskChunkUnits = units;
    core.changeOnDisk(doc.id, disk, "t2");
    await pollStatuses();
    expect(core.requests("prepareDisk")).toEqual([{ type: "prepareDisk", id: doc.id, revision: 0, expected: "t2" }]);
    const froms = core.requests("diskChunk").map((r) => r["from"]);
    expect(froms).toEqual(disk === "" ? [0] : Array.from({ length: Math.ceil(disk.length / units) }, (_, i) => i * units));
    expect(core.requests("adoptDisk")).toHaveLength(1);
    expect(doc.queue?.text.toString()).toBe(disk);
    expect(shown("old text")).toBe(disk);
    expect(doc.info.value).toMatchObject({ revision: 1, dirty: false });
    expect(alerts.value.size).toBe(0);
    expect(notices.value).toEqual([]);
  });

  it("keeps its text when the disk version stops short, and tells it once for that file", async () => {
    const doc = await opened("/s.md", "old");
    core.diskChunkUnits = 3;
    core.diskEndsAt = 6;
    core.changeOnDisk(doc.id, "a longer text", "t2");
    await pollStatuses();
    await pollStatuses();
    expect(core.requests("adoptDisk")).toEqual([]);
    expect(doc.queue?.text.toString()).toBe("old");
    expect(core.requests("prepareDisk")).toHaveLength(1);
    expect(texts()).toHaveLength(1);
  });

  it("keeps what the writer typed before its reload's turn came, and is found edited at the next poll", async () => {
    const doc = await opened("/t.md", "old");
    core.hold("save");
    const saving = docs.save(doc, null);
    core.changeOnDisk(doc.id, "theirs", "t2");
    const polled = pollStatuses();
    // The poll found the document clean; its reload waits behind the save.
    await new Promise((settled) => setTimeout(settled, 0));
    expect(core.requests("statuses")).toHaveLength(1);
    type(doc, 3, "!");
    core.release("save");
    await Promise.all([saving, polled]);
    expect(core.requests("prepareDisk")).toEqual([]);
    expect(doc.queue?.text.toString()).toBe("old!");
    await pollStatuses();
    expect([...alerts.value.values()]).toEqual([{ kind: "edited", token: "t2" }]);
    expect(notices.value).toEqual([]);
  });

  it("reloads only its own window when paged, from the window's offset", async () => {
    const long = "x".repeat(262_144) + "y".repeat(300_000);
    core.paged.add("/p.md");
    const doc = await opened("/p.md", long, 262_144);
    core.diskChunkUnits = 100_000;
    core.changeOnDisk(doc.id, "x".repeat(262_144) + "Q" + "y".repeat(299_999), "t2");
    await pollStatuses();
    expect(core.requests("diskChunk").map((r) => r["from"])).toEqual([262_144, 362_144, 462_144]);
    expect(doc.queue?.text.toString()).toBe("Q" + "y".repeat(262_143));
  });
});

describe("an edited document whose file changed", () => {
  async function conflicted(): Promise<docs.OpenDocument> {
    const doc = await opened("/e.md", "mine");
    type(doc, 4, "!");
    await doc.queue?.flush();
    core.changeOnDisk(doc.id, "theirs", "t2");
    await pollStatuses();
    return doc;
  }

  it("raises one alert and reloads nothing", async () => {
    await conflicted();
    await pollStatuses();
    expect([...alerts.value.values()]).toEqual([{ kind: "edited", token: "t2" }]);
    expect(core.requests("prepareDisk")).toEqual([]);
  });

  it.each([
    ["mine", "mine!", "mine!", ["ui.backupDisk", { path: "\u2068/e.md.conflict-disk\u2069" }]],
    ["disk", "theirs", "theirs", ["ui.backupMine", { path: "\u2068/e.md.conflict-mine\u2069" }]],
  ] as const)("takes the way out %s from the alert for the token it was raised for", async (way, text, disk, backup) => {
    const doc = await conflicted();
    await resolve(doc.id, way);
    expect(core.requests(way === "mine" ? "keepMine" : "prepareDisk")[0]).toMatchObject({ revision: 1, expected: "t2" });
    expect(doc.queue?.text.toString()).toBe(text);
    expect(core.disk.get("/e.md")).toBe(disk);
    expect(doc.info.value.dirty).toBe(false);
    expect(texts()).toEqual([backup]);
    expect(alerts.value.size).toBe(0);
  });

  it("refuses a way out for a file that changed again since the comparison, says so and compares again", async () => {
    const doc = await conflicted();
    await compare(doc.id);
    expect(comparing.value?.review).toMatchObject({ token: "t2", diff: expect.stringContaining("-theirs") });
    core.changeOnDisk(doc.id, "theirs again", "t3");
    await choose("disk");
    expect(comparing.value).toMatchObject({ refusal: "ui.diskConflict", review: { token: "t3" }, busy: false });
    expect(core.disk.get("/e.md")).toBe("theirs again");
    await choose("disk");
    expect(comparing.value).toBeNull();
    expect(doc.queue?.text.toString()).toBe("theirs again");
  });

  it.each([
    ["outside a repository", null, "disk"],
    ["inside a repository", "@@ -1 +1 @@\n-committed\n+mine!\n", "git"],
  ] as const)("offers the last commit's comparison only %s", async (_case, diff, view) => {
    core.gitDiff = diff;
    const doc = await conflicted();
    await compare(doc.id);
    expect(comparing.value?.git?.available).toBe(diff !== null);
    showGit();
    expect(comparing.value?.view).toBe(view);
  });

  it("refuses keeping a text the core moved past, says so and compares again", async () => {
    const doc = await conflicted();
    await compare(doc.id);
    core.replaceText(doc.id, "moved on");
    await choose("mine");
    expect(comparing.value).toMatchObject({ refusal: "ui.revisionConflict", busy: false });
    expect(core.requests("reviewConflict")).toHaveLength(2);
    expect(core.disk.get("/e.md")).toBe("theirs");
  });
});
