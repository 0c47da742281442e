import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { commands, command } from "../shell/commands";
import { menuEntries } from "../shell/menu";
import * as docs from "../stores/documents";
import { loaded } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { DEFAULT_SETTINGS, FakeCore } from "../testing/fake-core";
import { showAlone } from "../testing/tabs";
import { registerExport } from "../export/start";
import { registerPublish } from "./start";

beforeEach(() => {
  useBridge(new FakeCore());
  loaded({ ...DEFAULT_SETTINGS, autosave: false });
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  registerExport();
  registerPublish();
});

describe("the File menu's Publish…", () => {
  it("stands after Export… with Ctrl+Shift+P, greyed until a Markdown document is shown", async () => {
    const publish = command("file.publish")!;
    expect([publish.titleKey, publish.binding]).toEqual(["ui.publishMenu", "mod+shift+p"]);
    const file = () => menuEntries(commands(), {}).find((menu) => menu.text === "File")!.items!;
    const item = () => file().find((entry) => entry.id === "file.publish")!;
    const ids = file().map((entry) => entry.id);
    expect(ids.slice(ids.indexOf("file.publish") - 1, ids.indexOf("file.publish") + 2)).toEqual(["file.export", "file.publish", "file.print"]);
    expect([item().text, item().accelerator, item().enabled]).toEqual(["Publish…", "CmdOrCtrl+Shift+P", false]);
    const doc = await docs.openUntitled("# Hi");
    showAlone(doc);
    expect(publish.enabled!()).toBe(true);
    doc.info.value = { ...doc.info.value, kind: "text" };
    expect(publish.enabled!()).toBe(false);
  });
});
