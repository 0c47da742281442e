import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { FakeCore, settle } from "../testing/fake-core";
import { cancel, done, failure, results, running, search, useIds } from "./workspace-search";

let core: FakeCore;
let ids: number;

const hit = (path: string, line: number) => ({ path, line, text: `line ${line}\n` });
const grouped = () => results.value.map((file) => [file.path, file.hits.map((h) => h.line)]);

beforeEach(() => {
  core = new FakeCore();
  core.workspace = "/w";
  useBridge(core);
  ids = 0;
  useIds(() => `search-${++ids}`);
});

describe("the workspace search", () => {
  it("sends a fresh id, the pattern, its options and the interface language", async () => {
    const ended = search("cat", { regex: false, caseSensitive: true, wholeWord: true });
    await settle();
    expect(core.searches[0]?.id).toBe("search-1");
    expect(core.searches[0]?.query).toEqual({ pattern: "cat", regex: false, caseSensitive: true, wholeWord: true, lang: "en" });
    core.searches[0]?.end();
    await ended;
  });

  it("adds batch hits by file as they come, and tells how it ended", async () => {
    const ended = search("cat", { regex: false, caseSensitive: false, wholeWord: false });
    await settle();
    const running_ = core.searches[0];
    running_?.send({ type: "batch", hits: [hit("/w/a.md", 1), hit("/w/b.md", 4)] });
    running_?.send({ type: "batch", hits: [hit("/w/a.md", 9), hit("/w/c.md", 2)] });
    expect(grouped()).toEqual([
      ["/w/a.md", [1, 9]],
      ["/w/b.md", [4]],
      ["/w/c.md", [2]],
    ]);
    expect(running.value).toBe(true);
    running_?.send({ type: "done", count: 4, cancelled: false, truncated: true, errors: 2 });
    running_?.end();
    await ended;
    expect(done.value).toEqual({ count: 4, cancelled: false, truncated: true, errors: 2 });
    expect(running.value).toBe(false);
  });

  it("cancels the running search and waits for its end before starting the next, ignoring its late messages", async () => {
    void search("first", { regex: false, caseSensitive: false, wholeWord: false });
    await settle();
    const first = core.searches[0];
    const second = search("second", { regex: false, caseSensitive: false, wholeWord: false });
    await settle();
    expect(core.cancelled).toEqual(["search-1"]);
    expect(core.searches).toHaveLength(1);
    first?.send({ type: "batch", hits: [hit("/w/old.md", 1)] });
    first?.send({ type: "done", count: 1, cancelled: true, truncated: false, errors: 0 });
    first?.end();
    await settle();
    expect(core.searches[1]?.id).toBe("search-2");
    core.searches[1]?.send({ type: "batch", hits: [hit("/w/new.md", 3)] });
    expect(grouped()).toEqual([["/w/new.md", [3]]]);
    expect(done.value).toBeNull();
    core.searches[1]?.end();
    await second;
  });

  it("cancel asks the core to stop the current search only", async () => {
    const ended = search("cat", { regex: false, caseSensitive: false, wholeWord: false });
    await settle();
    const stopped = cancel();
    await settle();
    expect(core.cancelled).toEqual(["search-1"]);
    core.searches[0]?.send({ type: "done", count: 0, cancelled: true, truncated: false, errors: 0 });
    core.searches[0]?.end();
    await Promise.all([stopped, ended]);
    expect(done.value?.cancelled).toBe(true);
  });

  it("shows the refusal of a window without a workspace", async () => {
    core.workspace = null;
    await search("cat", { regex: false, caseSensitive: false, wholeWord: false });
    expect(failure.value).toMatchObject({ key: "ui.searchNeedsWorkspace" });
    expect(running.value).toBe(false);
  });
});
