import { beforeEach, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { FakeCore } from "../testing/fake-core";
import { useWorkspace } from "../workspace/start";
import { setUp } from "./feature";
import { openRequested } from "./opened";

// The workspace's part, as the window's list of features sets it up.
setUp([{ openFolder: useWorkspace }]);

let core: FakeCore;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  tabs.workspace.value = null;
  notices.value = [];
  core.folders.set("/notes", []);
  core.add("/notes/plan.md", false);
  core.disk.set("/notes/plan.md", "# Plan\n");
  core.disk.set("/list.txt", "milk\n");
});

it("makes a folder the workspace and opens the files as documents, in order", async () => {
  await openRequested(["/list.txt", "/notes/", "/notes/plan.md"]);
  expect(
    core
      .requests()
      .map((r) => [r.type, r["path"]])
      .filter(([type]) => type === "open" || type === "workspace"),
  ).toEqual([
    ["open", "/list.txt"],
    ["workspace", "/notes"],
    ["open", "/notes/plan.md"],
  ]);
  expect(tabs.workspace.value).toBe("/notes");
  expect(tabs.tabs.value.map((tab) => tab.path)).toEqual(["/list.txt", "/notes/plan.md"]);
});

it("tells a folder it cannot open and goes on with the rest", async () => {
  await openRequested(["/gone/", "/list.txt"]);
  expect(tabs.workspace.value).toBeNull();
  expect(notices.value).toHaveLength(1);
  expect(tabs.tabs.value.map((tab) => tab.path)).toEqual(["/list.txt"]);
});
