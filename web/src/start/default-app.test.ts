import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import type { DefaultAppStatus } from "../services/replies";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore } from "../testing/fake-core";
import { claim, offerAtStart, offered, shouldOffer, status, waiting } from "./default-app";

const plain = { supported: true, isDefault: false, textDefault: false, refused: false };
const answers = (...changes: Array<Partial<DefaultAppStatus>>) => changes.map((c) => ({ ...plain, ...c }));

let core: FakeCore;

beforeEach(() => {
  vi.useFakeTimers();
  core = new FakeCore();
  useBridge(core);
  loaded(DEFAULT_SETTINGS);
});

afterEach(() => {
  vi.useRealTimers();
});

const clock = { now: () => Date.now(), setTimeout: (run: () => void, ms: number) => setTimeout(run, ms) };
const polls = () => core.requests("defaultApp").length;

async function advance(ms: number): Promise<void> {
  for (let left = ms; left > 0; left -= 100) {
    await vi.advanceTimersByTimeAsync(100);
  }
}

describe("after a claim", () => {
  it("asks every 500 ms until the system has made it the default", async () => {
    core.defaultApp = answers({}, {}, {}, { isDefault: true });
    const done = claim("markdown", clock);
    await vi.advanceTimersByTimeAsync(0);
    await advance(1400);
    expect(polls()).toBe(2);
    expect(waiting.value).toBe(true);
    await advance(600);
    await done;
    expect(polls()).toBe(3);
    expect(status.value?.isDefault).toBe(true);
    expect(waiting.value).toBe(false);
    await advance(5000);
    expect(polls()).toBe(3);
  });

  it("gives up after 20 s: 40 more questions, then none", async () => {
    const done = claim("markdown", clock);
    await vi.advanceTimersByTimeAsync(0);
    await advance(25_000);
    await done;
    expect(polls()).toBe(40);
    expect(waiting.value).toBe(false);
  });

  it.each([
    ["a refusal", "markdown", answers({}, { refused: true }), 1],
    ["the text role", "text", answers({}, { textDefault: true }), 1],
    ["a claim that took at once", "markdown", answers({ isDefault: true }), 0],
  ] as const)("stops at %s", async (_case, kind, replies, asked) => {
    core.defaultApp = [...replies];
    const done = claim(kind, clock);
    await vi.advanceTimersByTimeAsync(0);
    await advance(3000);
    await done;
    expect(polls()).toBe(asked);
    expect(
      core
        .requests()
        .filter((r) => r.type.startsWith("set"))
        .map((r) => r.type),
    ).toEqual([kind === "text" ? "setTextDefaultApp" : "setDefaultApp"]);
  });
});

describe("the offer at start", () => {
  const week = 7 * 24 * 3600;
  it.each([
    [{ promptDefaultApp: true, defaultAppAskedAt: 0 }, plain, true],
    [{ promptDefaultApp: false, defaultAppAskedAt: 0 }, plain, false],
    [{ promptDefaultApp: true, defaultAppAskedAt: 10 * week - week + 1 }, plain, false],
    [{ promptDefaultApp: true, defaultAppAskedAt: 10 * week - week }, plain, true],
    [{ promptDefaultApp: true, defaultAppAskedAt: 0 }, { ...plain, isDefault: true }, false],
    [{ promptDefaultApp: true, defaultAppAskedAt: 0 }, { ...plain, supported: false }, false],
  ])("%j with %j: %s", (record, current, expected) => {
    expect(shouldOffer(record, current, 10 * week)).toBe(expected);
  });

  it("notes when it was made", async () => {
    vi.setSystemTime(1_700_000_000_500);
    await offerAtStart(DEFAULT_SETTINGS, clock);
    expect(offered.value).toBe(true);
    expect(core.settings?.defaultAppAskedAt).toBe(1_700_000_000);
  });
});
