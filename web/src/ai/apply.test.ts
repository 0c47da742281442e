import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import type { Settings, Span } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { settings } from "../stores/settings";
import { FakeCore, type FakeJob } from "../testing/fake-core";
import { FakeView } from "../testing/fake-view";
import { resolveActions, type ResolvedAction } from "./actions";
import { spansAfter } from "./apply";
import { bar, closeBar, openBar, type BarSession } from "./session";

let core: FakeCore;
let doc: docs.OpenDocument;
let view: FakeView;

const TEXT = "# Notes\n\nThe cat sat on the mat.";

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  settings.value = { autosave: false, autosaveMs: 1500 } as Settings;
  core.ai.enabled = true;
  core.disk.set("/notes.md", TEXT);
  const opened = docs.open("/notes.md");
  await vi.advanceTimersByTimeAsync(0);
  doc = (await opened) as docs.OpenDocument;
  view = new FakeView();
  view.show(doc, TEXT);
});

afterEach(() => {
  closeBar();
  vi.useRealTimers();
});

const action = (id: string): ResolvedAction => resolveActions([]).find((a) => a.id === id) as ResolvedAction;
const job = () => [...core.jobs.values()][0] as FakeJob;

// Opens the bar on "cat sat" and runs `id`, the model answering `answer`.
async function runOnSelection(id: string, answer: string, meanwhile?: () => void): Promise<BarSession> {
  const opening = openBar(doc, { from: 13, to: 20 });
  await vi.advanceTimersByTimeAsync(0);
  expect(await opening).toBe(true);
  const session = bar.value as BarSession;
  const running = session.run(action(id));
  await vi.advanceTimersByTimeAsync(0);
  job().answer = answer;
  meanwhile?.();
  job().state = "done";
  await vi.advanceTimersByTimeAsync(100);
  await running;
  return session;
}

const type = (at: number, text: string) => view.type(doc, at, text);

describe("spans after a replacement", () => {
  const at = 1_700_000_000;
  it.each([
    [
      "before it, kept",
      [{ from: 0, to: 5, at: 1 }],
      [
        { from: 0, to: 5, at: 1 },
        { from: 10, to: 13, at },
      ],
    ],
    [
      "after it, moved by the change in length",
      [{ from: 25, to: 30, at: 1 }],
      [
        { from: 10, to: 13, at },
        { from: 23, to: 28, at: 1 },
      ],
    ],
    ["inside it, gone", [{ from: 11, to: 14, at: 1 }], [{ from: 10, to: 13, at }]],
    [
      "across its start, cut",
      [{ from: 8, to: 12, at: 1 }],
      [
        { from: 8, to: 10, at: 1 },
        { from: 10, to: 13, at },
      ],
    ],
    [
      "around it, both ends kept",
      [{ from: 5, to: 20, at: 1 }],
      [
        { from: 5, to: 10, at: 1 },
        { from: 10, to: 13, at },
        { from: 13, to: 18, at: 1 },
      ],
    ],
  ] as Array<[string, Span[], Span[]]>)("a span %s", (_case, spans, expected) => {
    expect(spansAfter(spans, 10, 15, "new", at)).toEqual(expected);
  });

  it("marks nothing for an empty answer", () => {
    expect(spansAfter([], 10, 15, "", at)).toEqual([]);
  });
});

describe("the bar's answer", () => {
  it("replaces the selection as one undoable edit marked as the assistant's, between two seals", async () => {
    vi.setSystemTime(new Date(1_700_000_000_000));
    await runOnSelection("rewrite", "dog slept");
    expect(core.docs.get(doc.id)?.text).toBe("# Notes\n\nThe dog slept on the mat.");
    expect(view.text.toString()).toBe("# Notes\n\nThe dog slept on the mat.");
    expect(docs.undo(doc)).toBe(true);
    expect(view.text.toString()).toBe("# Notes\n\nThe cat sat on the mat.");
    const after = core.calls.flatMap((c) => (c.request && ["historySeal", "edit"].includes(c.request.type) ? [c.request] : []));
    expect(after).toEqual([
      { type: "historySeal", id: doc.id },
      { type: "edit", id: doc.id, revision: 0, changes: [{ from: 13, to: 20, insert: "dog slept" }], authorship: [{ from: 13, to: 22, at: 1_700_000_000 }] },
      { type: "historySeal", id: doc.id, cause: "ai:rewrite" },
    ]);
    expect(core.requests("startAi")[0]?.["input"]).toMatchObject({ id: doc.id, revision: 0, text: "cat sat", action: "rewrite" });
    // The bar went, and its job with it.
    expect(bar.value).toBeNull();
    expect(core.jobs.size).toBe(0);
  });

  it("keeps the authorship already in the text, moved past the new words", async () => {
    core.authorship.set(doc.id, [{ from: 24, to: 27, at: 5 }]);
    await runOnSelection("rewrite", "dog slept");
    expect(core.authorship.get(doc.id)).toEqual([expect.objectContaining({ from: 13, to: 22 }), { from: 26, to: 29, at: 5 }]);
  });

  it("is shown apart for an action that shows it, the text untouched", async () => {
    const session = await runOnSelection("explain", "A cat is sitting.");
    expect(session.shown.value).toEqual({ answer: "A cat is sitting.", action: "explain", changed: false });
    expect(core.requests("edit")).toEqual([]);
    expect(core.requests("historySeal")).toEqual([]);
    // Put in from the dialog, it goes in as any replacement does.
    expect(await session.replace("A cat is sitting.", "explain")).toBe(true);
    expect(core.docs.get(doc.id)?.text).toBe("# Notes\n\nThe A cat is sitting. on the mat.");
    expect(core.requests("historySeal").at(-1)).toEqual({ type: "historySeal", id: doc.id, cause: "ai:explain" });
  });

  it("is shown apart, nothing sealed or sent, when the writer typed while it was written", async () => {
    const session = await runOnSelection("rewrite", "dog slept", () => type(0, "!"));
    await vi.advanceTimersByTimeAsync(0);
    expect(session.shown.value).toEqual({ answer: "dog slept", action: "rewrite", changed: true });
    expect(core.docs.get(doc.id)?.text).toBe(`!${TEXT}`);
    expect(core.requests("historySeal")).toEqual([]);
    expect(core.requests("edit")).toHaveLength(1);
  });

  it("lets the job before go when another action starts, and when the bar closes", async () => {
    const opening = openBar(doc, { from: 13, to: 20 });
    await vi.advanceTimersByTimeAsync(0);
    await opening;
    const session = bar.value as BarSession;
    void session.run(action("rewrite"));
    await vi.advanceTimersByTimeAsync(0);
    const first = job().id;
    job().state = "done";
    void session.run(action("explain"));
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("releaseAi")).toEqual([{ type: "releaseAi", id: first }]);
    const second = job().id;
    closeBar();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("releaseAi").at(-1)).toEqual({ type: "releaseAi", id: second });
    expect(core.jobs.size).toBe(0);
    expect(core.requests("edit")).toEqual([]);
  });

  it("does not open on an empty selection", async () => {
    expect(await openBar(doc, { from: 4, to: 4 })).toBe(false);
    expect(bar.value).toBeNull();
  });
});
