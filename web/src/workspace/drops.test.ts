import { beforeEach, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { FakeCore } from "../testing/fake-core";
import { openDropped } from "./drops";

let core: FakeCore;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  notices.value = [];
  core.folders.set("/w", []);
  core.add("/w/draft.md", false);
  core.add("/w/list.txt", false);
  core.disk.set("/w/draft.md", "# Draft\n");
  core.disk.set("/w/list.txt", "milk\neggs\n");
});

it("looks for a dropped file without a path, opens Markdown and reads other text into a new document", async () => {
  await openDropped([
    { name: "draft.md", size: 8, modifiedMs: 1, path: null },
    { name: "list.txt", size: 10, modifiedMs: 1, path: "/w/list.txt" },
    { name: "nowhere.md", size: 1, modifiedMs: 1, path: null },
  ]);
  expect(core.requests("locateDropped").map((r) => r["name"])).toEqual(["draft.md", "nowhere.md"]);
  expect(core.requests("open")).toEqual([{ type: "open", path: "/w/draft.md" }]);
  expect(core.requests("readText")).toEqual([{ type: "readText", path: "/w/list.txt" }]);
  expect(core.requests("openUntitled")).toEqual([{ type: "openUntitled", text: "milk\neggs\n" }]);
  expect(tabs.tabs.value).toHaveLength(2);
  expect(notices.value.map((n) => n.body)).toEqual([{ kind: "text", key: "ui.dropNotFound", params: { name: "nowhere.md" } }]);
});
