// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import { UndoHistory } from "../editor/undo";
import * as docs from "../stores/documents";
import { FakeCore } from "../testing/fake-core";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { SourceView } from "../editor/source";
import { WritingView } from "../editor/rich/view";
import { editor } from "./editor";
import { clear, current, options, pattern, planned, replaceAll, replaceOne, replacement, search, step, TooMany } from "./find";
import { attach, detach, sourceTarget, type FindTarget } from "../editor/targets";
import { writingTarget } from "../editor/writing-target";

let core: FakeCore;
let destroy: Array<() => void>;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  destroy = [];
  pattern.value = "cat";
  replacement.value = "dog";
  options.value = { regex: false, caseSensitive: false, wholeWord: false };
  clear();
});

afterEach(() => {
  for (const end of destroy) end();
  document.body.replaceChildren();
});

async function opened(text: string): Promise<docs.OpenDocument> {
  core.disk.set("/d.md", text);
  const doc = (await docs.open("/d.md")) as docs.OpenDocument;
  // As the first view mounted makes it.
  doc.history = new UndoHistory(doc.queue!.text);
  return doc;
}

// A view of `doc` on the document road with find's marks, as the editor area mounts it.
async function inSource(text: string, shared?: docs.OpenDocument) {
  const doc = shared ?? (await opened(text));
  const parent = document.body.appendChild(document.createElement("div"));
  const link: docs.DocumentView = { apply: (change, fromHistory) => view.apply(change, fromHistory) };
  const view = new SourceView(parent, {
    text,
    readOnly: false,
    wrap: true,
    onChange: (change, made) => docs.edit(doc, change, link, made),
    onUndo: () => docs.undo(doc),
    extensions: editor.source?.(doc),
  });
  destroy.push(() => view.destroy());
  return { doc, target: sourceTarget(view.view, 0), undo: () => docs.undo(doc), shown: () => view.view.state.doc.toString() };
}

async function inWriting(text: string, shared?: docs.OpenDocument) {
  const doc = shared ?? (await opened(text));
  const parent = document.body.appendChild(document.createElement("div"));
  const link: docs.DocumentView = { apply: (change, fromHistory) => view.apply(change, fromHistory) };
  const view = new WritingView(parent, {
    text,
    readOnly: false,
    label: "Writing",
    onChange: (change, made) => docs.edit(doc, change, link, made),
    onUndo: () => docs.undo(doc),
    texts: { address: "Link address", open: "Open link", alerts: {}, toc: "Contents", code: { language: "Code language", plain: "Plain text" } },
    openLink: () => {},
    plugins: editor.writing?.(doc).plugins,
  });
  destroy.push(() => view.destroy());
  const target: FindTarget = writingTarget(
    view.view,
    (offset) => view.positionOf(offset),
    (from, to) => view.sourceRange(from, to),
  );
  return { doc, target, undo: () => docs.undo(doc), shown: () => view.view.state.doc.textContent };
}

const coreText = (doc: docs.OpenDocument) => core.docs.get(doc.id)?.text;

describe.each([
  ["source", inSource],
  ["writing", inWriting],
])("find and replace in the %s view", (kind, mount) => {
  it("replaces all in one edit batch, undone in one step like typing", async () => {
    const { doc, target, undo } = await mount("A cat.\n\nThe cat and the Cat.\n");
    await replaceAll(doc, target);
    await doc.queue?.flush();
    expect(core.requests("edit")).toHaveLength(1);
    expect((core.requests("edit")[0]?.["changes"] as unknown[]).length).toBe(3);
    expect(coreText(doc)).toBe("A dog.\n\nThe dog and the dog.\n");
    expect(core.requests(kind === "source" ? "fileSearch" : "textSearch")).toHaveLength(1);
    undo();
    await doc.queue?.flush();
    expect(coreText(doc)).toBe("A cat.\n\nThe cat and the Cat.\n");
    expect(core.requests("edit")).toHaveLength(2);
  });

  it("marks every match, the current one apart, and the marks go with the plan", async () => {
    const { doc, target } = await mount("A cat.\n\nThe cat and the Cat.\n");
    await search(doc, target);
    await step(doc, target, 1);
    await Promise.resolve();
    const marked = () => [...document.querySelectorAll(".kb-find-match")].map((m) => [m.textContent, m.classList.contains("kb-find-current")]);
    expect(marked()).toEqual([
      ["cat", false],
      ["cat", true],
      ["Cat", false],
    ]);
    planned.value = null;
    await Promise.resolve();
    expect(marked()).toEqual([]);
  });

  it("never replaces all from a plan cut at its limit", async () => {
    const { doc, target } = await mount(`${"cat ".repeat(2001)}\n`);
    await expect(replaceAll(doc, target)).rejects.toBeInstanceOf(TooMany);
    expect(core.requests("edit")).toEqual([]);
  });

  it("walks the matches both ways around the ends", async () => {
    const { doc, target } = await mount("cat cat cat\n");
    await search(doc, target);
    const seen = [current.value];
    for (const by of [1, 1, 1, -1, -1] as const) {
      await step(doc, target, by);
      seen.push(current.value);
    }
    expect(seen).toEqual([0, 1, 2, 0, 2, 1]);
    expect(target.selection()).toEqual(expect.objectContaining({ from: planned.value?.matches[1]?.from }));
  });

  it("makes a stale plan again before replacing one, then selects the next match", async () => {
    const { doc, target, shown } = await mount("cat cat\n");
    await search(doc, target, true);
    const start = planned.value?.matches[0]?.from ?? 0;
    target.change([{ from: start, to: start, insert: "A " }]);
    target.select(start, start);
    await replaceOne(doc, target);
    await doc.queue?.flush();
    expect(core.requests(kind === "source" ? "fileSearch" : "textSearch")).toHaveLength(3);
    expect(shown()).toContain("A dog cat");
    expect(coreText(doc)).toBe("A dog cat\n");
    expect(current.value).toBe(0);
    expect(planned.value?.matches).toHaveLength(1);
  });
});

describe.each([
  ["source", inSource],
  ["writing", inWriting],
])("a place shown in the %s view", (_kind, mount) => {
  it.each([
    ["caret", ""],
    ["top", ""],
    ["line", "A second line"],
  ] as const)("as %s selects %j", async (how, selected) => {
    const text = "# Title\n\nA second line\n\nThird\n";
    const { target } = await mount(text);
    target.reveal(text.indexOf("second"), how);
    const { from, to } = target.selected();
    expect(text.slice(from, to)).toBe(selected);
  });
});

it("the writing view sends one segment per block at its position, objects as U+FFFC", async () => {
  const { doc, target } = await inWriting("# Cat\n\nA ![cat](c.png) cat\n");
  await search(doc, target);
  const asked = core.requests("textSearch")[0];
  expect(asked?.["segments"]).toEqual([
    { text: "Cat", from: 2 },
    { text: "A \uFFFC cat", from: 7 },
  ]);
  expect(asked?.["revision"]).toBe(0);
});

it("in split view marks the matches in both views, each counting its own text, the current one only where the search ran", async () => {
  const text = "A [cat](cat.md).\n\nThe cat.\n";
  const source = await inSource(text);
  const writing = await inWriting(text, source.doc);
  for (const side of [source, writing]) {
    attach(source.doc.id, side.target);
    destroy.push(() => detach(source.doc.id, side.target));
  }
  await search(source.doc, source.target);
  await Promise.resolve();
  const marked = (selector: string) =>
    [...document.querySelectorAll(`${selector} .kb-find-match`)].map((m) => [m.textContent, m.classList.contains("kb-find-current")]);
  expect(marked(".cm-editor")).toEqual([
    ["cat", true],
    ["cat", false],
    ["cat", false],
  ]);
  // The writing view searches what it shows: the link's address is not shown.
  expect(marked(".ProseMirror")).toEqual([
    ["cat", false],
    ["cat", false],
  ]);
  clear();
  await Promise.resolve();
  expect(document.querySelectorAll(".kb-find-match")).toHaveLength(0);
});
