// @vitest-environment happy-dom
// The features' registries keep the order of the list, whatever order their parts load in.
import { describe, expect, it } from "vitest";
import type { EditorPlugins } from "../editor/plugins";
import type { OpenDocument } from "../stores/documents";
import { besides, editorPlugins, frameParts, moving, ownPage, setUp, type Feature } from "./feature";

const log: string[] = [];
const part = (name: string): EditorPlugins => ({ mounted: () => () => void log.push(name) });
let failFirst = true;
const A = () => null;
const B = () => null;

setUp([
  // Loads last, and fails the first time.
  {
    editor: () =>
      new Promise((resolve, reject) =>
        setTimeout(() => {
          if (failFirst) reject(new Error("chunk gone"));
          else resolve({ editor: part("first") });
          failFirst = false;
        }, 5),
      ),
    frame: { alerts: A },
    moving: async () => void log.push("first moves"),
  },
  { frame: { statusBar: B }, beside: B },
  { editor: () => Promise.resolve({ editor: part("second") }), frame: { alerts: B }, beside: A },
  {
    moving: () => Promise.reject(new Error("refused")),
  },
  { moving: async () => void log.push("never") },
]);

describe("the feature registries", () => {
  it("load the editor parts in the features' order, again after a failed load", async () => {
    await expect(editorPlugins()).rejects.toThrow("chunk gone");
    const parts = await editorPlugins();
    log.length = 0;
    for (const each of parts) each.mounted?.({} as never, {} as OpenDocument)();
    expect(log).toEqual(["first", "second"]);
    expect(await editorPlugins()).toBe(parts);
  });

  it.each([
    ["alerts", [A, B]],
    ["statusBar", [B]],
    ["empty", []],
  ] as const)("draw the parts of the frame's %s in the features' order", (place, parts) => {
    expect(frameParts(place)).toEqual(parts);
  });

  it("draw the parts beside the views in the features' order", () => {
    expect(besides()).toEqual([B, A]);
  });

  it("run what goes with a moved document in order, stopping at a refusal", async () => {
    log.length = 0;
    await expect(moving({} as OpenDocument, "/elsewhere/a.md")).rejects.toThrow("refused");
    expect(log).toEqual(["first moves"]);
  });
});

describe("a window a feature draws alone", () => {
  const overlay = { prefix: "shot-", start: () => Promise.resolve() };
  const list: Feature[] = [{ frame: { alerts: A } }, { page: overlay }];

  it.each([
    ["shot-0", overlay],
    ["shot-12", overlay],
    ["main", undefined],
    ["shot", undefined],
    ["window-shot-1", undefined],
  ])("window %s is drawn by the feature whose prefix its label starts with, if any", (label, page) => {
    expect(ownPage(list, label)).toBe(page);
  });
});
