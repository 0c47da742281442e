import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import { request } from "../services/request";
import { FakeCore, type FakeConversion } from "../testing/fake-core";
import { ConversionJob } from "./job";

let core: FakeCore;
let id: string;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  core = new FakeCore();
  useBridge(core);
  id = ((await core.invoke("request", { args: { request: { type: "openUntitled", text: "Hi" } } })) as { id: string }).id;
});

afterEach(() => {
  vi.useRealTimers();
});

const start = () =>
  new ConversionJob(() =>
    request("convert", {
      input: { kind: "export", id, revision: 0, format: "html", path: "/out/a.html", pageNumbers: false, breakBeforeH1: false, bookmarks: true },
    }),
  );
const running = () => [...core.conversions.values()][0] as FakeConversion;
const sent = (kind: string) => core.requests(kind).length;
const missing = { code: "Localized", message: { key: "backend.exportImage", values: { alt: "cat" } } };

describe("a conversion job", () => {
  it("polls 150 ms after each answer, shows each stage, and stops at the end with the file and warnings", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    expect([job.state.value, job.stage.value, sent("conversion")]).toEqual(["running", "backend.preparing", 1]);
    running().progress.stage = "backend.collectingImages";
    await vi.advanceTimersByTimeAsync(149);
    expect(sent("conversion")).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(job.stage.value).toBe("backend.collectingImages");
    Object.assign(running().progress, { state: "done", stage: "backend.complete", path: "/out/a.html", warnings: [missing.message] });
    await vi.advanceTimersByTimeAsync(150);
    expect(await job.ended).toBe("done");
    expect([job.path.value, job.warnings.value]).toEqual(["/out/a.html", [missing.message]]);
    await vi.advanceTimersByTimeAsync(1500);
    expect(sent("conversion")).toBe(3);
  });

  it.each([
    ["error", { code: "Conflict" }],
    ["cancelled", { code: "Localized", message: { key: "backend.cancelled" } }],
  ] as const)("ends %s with the job's error and no warnings", async (state, error) => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    Object.assign(running().progress, { state, error });
    await vi.advanceTimersByTimeAsync(150);
    expect(await job.ended).toBe(state);
    expect([job.error.value, job.warnings.value, job.path.value]).toEqual([error, [], null]);
  });

  it("tells the refusal of the start, and starts no polls", async () => {
    core.conversions.set("other", {
      id: "other",
      input: { kind: "import", path: "/a.docx" },
      progress: { error: null, markdown: null, path: null, stage: "backend.converting", state: "running", warnings: [] },
    });
    const job = start();
    expect(await job.ended).toBe("error");
    expect(job.error.value).toMatchObject({ value: { code: "Localized", message: { key: "backend.taskBusy" } } });
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent("conversion")).toBe(0);
  });

  it("asks to cancel only while the job runs, and follows it to its end", async () => {
    const job = start();
    job.cancel();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent("cancelConversion")).toBe(0);
    job.cancel();
    await vi.advanceTimersByTimeAsync(150);
    expect(await job.ended).toBe("cancelled");
    job.cancel();
    expect(sent("cancelConversion")).toBe(1);
  });

  it("is released once, stops polling, and a release before the id came releases it when it comes", async () => {
    const early = start();
    early.release();
    expect(await early.ended).toBe("cancelled");
    await vi.advanceTimersByTimeAsync(0);
    expect([sent("releaseConversion"), sent("conversion"), core.conversions.size]).toEqual([1, 0, 0]);

    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    job.release();
    job.release();
    await vi.advanceTimersByTimeAsync(1000);
    expect([sent("releaseConversion"), sent("conversion"), core.conversions.size]).toEqual([2, 1, 0]);
    expect(job.state.value).toBe("cancelled");
  });

  it("ends in error when the core no longer knows the job", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    core.conversions.clear();
    await vi.advanceTimersByTimeAsync(150);
    expect(await job.ended).toBe("error");
    expect(job.error.value).toMatchObject({ value: { message: { key: "ui.importMissing" } } });
  });
});
