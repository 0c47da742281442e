import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { Settings } from "../services/requests.gen";
import { FakeCore } from "../testing/fake-core";
import { change, loaded, settings, SETTINGS_EVENT } from "./settings";

let core: FakeCore;
const record = { language: "auto", autosave: true, autosaveMs: 1500, theme: "paper" } as Settings;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  loaded(record);
});

describe("settings", () => {
  it("sends the whole record with the change, then tells the other windows", async () => {
    await change({ autosaveMs: 900 });
    expect(core.requests("configure")).toEqual([{ type: "configure", settings: { ...record, autosaveMs: 900 } }]);
    expect(core.calls.at(-1)).toEqual({ cmd: "plugin:event|emit", args: { event: SETTINGS_EVENT, payload: { ...record, autosaveMs: 900 } } });
    expect(settings.value?.autosaveMs).toBe(900);
  });

  it("puts the record back when the core refuses it, and tells no one", async () => {
    const refusing = new FakeCore();
    refusing.invoke = async (cmd) => {
      refusing.calls.push({ cmd });
      throw { code: "Localized", message: { key: "backend.invalid", labels: { subject: "ui.language" } } };
    };
    useBridge(refusing);
    await expect(change({ language: "xx" })).rejects.toMatchObject({ key: "backend.invalid" });
    expect(settings.value).toEqual(record);
    expect(refusing.calls.map((c) => c.cmd)).toEqual(["request"]);
  });
});
