import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { command } from "../shell/commands";
import * as docs from "../stores/documents";
import { loaded } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { DEFAULT_SETTINGS, FakeCore } from "../testing/fake-core";
import { registerExport } from "./start";

beforeEach(() => {
  useBridge(new FakeCore());
  loaded({ ...DEFAULT_SETTINGS, autosave: false });
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  registerExport();
});

const tab = (documentId: string | null): tabs.Tab => ({
  key: "t1",
  documentId,
  path: null,
  recoveryId: null,
  name: "a.md",
  mode: "writing",
  location: tabs.START,
  readOnly: false,
});

describe("the File menu's Export… and Print…", () => {
  it("stand with their keys, greyed while no document is shown", async () => {
    const items = ["file.export", "file.print"].map((id) => command(id)!);
    expect(items.map((item) => [item.titleKey, item.binding])).toEqual([
      ["ui.exportMenu", "mod+e"],
      ["ui.printMenu", "mod+alt+p"],
    ]);
    expect(items.map((item) => item.enabled!())).toEqual([false, false]);
    tabs.tabs.value = [tab(null)];
    tabs.active.value = "t1";
    expect(items.map((item) => item.enabled!())).toEqual([false, false]);
    const doc = await docs.openUntitled("Hi");
    tabs.tabs.value = [tab(doc.id)];
    expect(items.map((item) => item.enabled!())).toEqual([true, true]);
  });
});
