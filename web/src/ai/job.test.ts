import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { lookup } from "../i18n";
import { useBridge } from "../services/bridge";
import { errorText } from "../services/errors";
import * as docs from "../stores/documents";
import { settings } from "../stores/settings";
import type { Settings } from "../services/requests.gen";
import { FakeCore, type FakeJob } from "../testing/fake-core";
import { Job } from "./job";

let core: FakeCore;
let doc: docs.OpenDocument;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
  core.ai.enabled = true;
  core.disk.set("/notes.md", "Hello there.");
  const opened = docs.open("/notes.md");
  await vi.advanceTimersByTimeAsync(0);
  doc = (await opened) as docs.OpenDocument;
});

afterEach(() => {
  vi.useRealTimers();
});

const start = () => new Job({ id: doc.id, revision: 0, text: "Hello", instruction: "Translate.", model: null, action: "translate" });
const running = () => [...core.jobs.values()][0] as FakeJob;
const offsets = () => core.requests("aiUpdate").map((r) => r["offset"]);

describe("a job", () => {
  it("streams the answer with polls 100 ms apart, each from the byte offset the last one answered", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    expect(job.state.value).toBe("running");
    running().answer = "Grüß ";
    await vi.advanceTimersByTimeAsync(99);
    expect(offsets()).toEqual([0]);
    await vi.advanceTimersByTimeAsync(1);
    expect(job.answer.value).toBe("Grüß ");
    running().answer += "dich 👋";
    await vi.advanceTimersByTimeAsync(100);
    expect(job.answer.value).toBe("Grüß dich 👋");
    running().state = "done";
    await vi.advanceTimersByTimeAsync(100);
    expect(await job.ended).toBe("done");
    // "ü" and "ß" take two bytes each, the hand four.
    expect(offsets()).toEqual([0, 0, 7, 16]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(offsets()).toHaveLength(4);
  });

  it("keeps what was written before a failure and tells the failure", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    Object.assign(running(), { answer: "Half", state: "failed", error: { code: "Localized", message: { key: "backend.aiInterrupted" } } });
    await vi.advanceTimersByTimeAsync(100);
    expect(job.state.value).toBe("failed");
    expect(job.answer.value).toBe("Half");
    expect(errorText(job.error.value, lookup)).toBe("The answer was cut off before it ended.");
  });

  it("fails at once with the core's refusal when it cannot start", async () => {
    core.ai.enabled = false;
    const job = start();
    expect(await job.ended).toBe("failed");
    expect(errorText(job.error.value, lookup)).toBe("The AI assistant is switched off.");
    expect(core.requests("aiUpdate")).toEqual([]);
  });

  it("asks the core to stop when cancelled, and polls on until the job says it ended", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    running().answer = "Some";
    await vi.advanceTimersByTimeAsync(100);
    job.cancel();
    await vi.advanceTimersByTimeAsync(100);
    expect(core.requests("cancelAi")).toEqual([{ type: "cancelAi", id: running().id }]);
    expect(await job.ended).toBe("cancelled");
    expect(job.answer.value).toBe("Some");
    expect(core.jobs.size).toBe(1);
  });

  it("is let go: the core forgets it and no poll follows", async () => {
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    const id = running().id;
    job.release();
    job.release();
    await vi.advanceTimersByTimeAsync(500);
    expect(core.requests("releaseAi")).toEqual([{ type: "releaseAi", id }]);
    expect(core.jobs.size).toBe(0);
    expect(offsets()).toEqual([0]);
    expect(await job.ended).toBe("cancelled");
  });

  it("let go before the core answered the start is released as soon as its id comes", async () => {
    core.hold("startAi");
    const job = start();
    await vi.advanceTimersByTimeAsync(0);
    job.release();
    core.release("startAi");
    await vi.advanceTimersByTimeAsync(200);
    expect(core.requests("releaseAi")).toHaveLength(1);
    expect(core.jobs.size).toBe(0);
    expect(core.requests("aiUpdate")).toEqual([]);
  });
});
