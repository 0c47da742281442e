import { beforeEach, describe, expect, it } from "vitest";
import { deliver, useBridge } from "../services/bridge";
import type { Settings } from "../services/requests.gen";
import { FakeCore } from "../testing/fake-core";
import { effect } from "@preact/signals";
import { change, followOtherWindows, loaded, settings, SETTINGS_EVENT, settled } from "./settings";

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

  it("tells a follower of the shown record when the core holds the change", async () => {
    const held: number[] = [];
    const stop = effect(() => {
      if (settings.value?.autosaveMs === 900) void settled().then(() => held.push(core.requests("configure").length));
    });
    await change({ autosaveMs: 900 });
    await settled();
    stop();
    expect(held).toEqual([1]);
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

  it("takes another window's record, and leaves its own aside when it comes back after a later change", async () => {
    await followOtherWindows();
    const handler = core.calls.find((call) => call.cmd === "plugin:event|listen")?.args?.["handler"] as number;
    const told = (payload: Settings) => deliver(handler, JSON.stringify({ event: SETTINGS_EVENT, payload }));
    await change({ autosaveMs: 900 });
    core.hold("configure");
    const later = change({ autosaveMs: 1200 });
    // Its own record, its members in the order the shell sorts them.
    const own: Record<string, unknown> = { ...record, autosaveMs: 900 };
    told(
      Object.fromEntries(
        Object.keys(own)
          .sort()
          .map((key) => [key, own[key]]),
      ) as Settings,
    );
    expect(settings.value?.autosaveMs).toBe(1200);
    told({ ...record, autosaveMs: 3000 });
    expect(settings.value?.autosaveMs).toBe(3000);
    core.release("configure");
    await later;
  });
});
