import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import { FakeCore } from "../testing/fake-core";
import { clearRecent, discard, forgetRecent, offer, recent, recover, recoveries, refreshRecent } from "./recent";

let core: FakeCore;

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  core.recent.push(
    { path: "/w/a.md", kind: "file", missing: false },
    { path: "/w/gone.md", kind: "file", missing: true },
    { path: "/w", kind: "workspace", missing: false },
  );
  core.recoveries.set("r1", { path: "/w/a.md", text: "kept" });
  core.recoveries.set("r2", { path: null, text: "draft" });
  await refreshRecent();
  offer(await request("recoveries", {}));
});

describe("recent files", () => {
  it("keep the missing ones listed and marked", () => {
    expect(recent.value.map((e) => [e.path, e.missing])).toEqual([
      ["/w/a.md", false],
      ["/w/gone.md", true],
      ["/w", false],
    ]);
  });

  it("forget one, or clear them all, in the core and on screen", async () => {
    await forgetRecent("/w/gone.md");
    expect(core.recent.map((e) => e.path)).toEqual(["/w/a.md", "/w"]);
    expect(recent.value.map((e) => e.path)).toEqual(["/w/a.md", "/w"]);
    await clearRecent();
    expect([core.recent, recent.value]).toEqual([[], []]);
  });
});

describe("the recoveries offer", () => {
  it("opens a recovered text and takes it off the offer", async () => {
    const doc = await recover(recoveries.value[0]!);
    expect(doc.info.value.path).toBe("/w/a.md");
    expect(recoveries.value.map((r) => r.id)).toEqual(["r2"]);
  });

  it("discards by recovering and closing without saving", async () => {
    await discard(recoveries.value[1]!);
    const asked = core.requests().filter((r) => r.type === "recover" || r.type === "close");
    expect(asked.map((r) => [r.type, r["discard"]])).toEqual([
      ["recover", undefined],
      ["close", true],
    ]);
    expect(asked[0]?.["id"]).toBe("r2");
    expect(recoveries.value.map((r) => r.id)).toEqual(["r1"]);
    expect(core.docs.size).toBe(0);
    expect([...docs.documents.value.keys()]).toEqual([]);
  });

  it("takes a text that is gone off the offer and tells why", async () => {
    core.recoveries.delete("r1");
    await expect(recover(recoveries.value[0]!)).rejects.toMatchObject({ key: "backend.recoveryMissing" });
    expect(recoveries.value.map((r) => r.id)).toEqual(["r2"]);
  });
});
