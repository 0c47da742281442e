import { effect, signal } from "@preact/signals";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ask } from "../components/dialog";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { FakeCore, settle } from "../testing/fake-core";
import { cancelNaming, finishNaming, move, naming, newFolder, rename, trash, UNDO_MS, useTimers } from "./operations";
import { filter } from "./quick-open";
import { expanded, listings, more, openWorkspace, refresh, root, sorted, toggle, useCollation } from "./tree";
import { pollEvents, resetEvents } from "./watch";

vi.mock("../components/dialog", () => ({ ask: vi.fn() }));

let core: FakeCore;
let pending: Array<{ run: () => void; ms: number }>;

const entry = (path: string, directory = false) => ({ path, name: path.slice(path.lastIndexOf("/") + 1), directory });
const names = (folder: string) => listings.value.get(folder)?.entries.map((e) => e.name);

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  notices.value = [];
  tabs.tabs.value = [];
  pending = [];
  useTimers({ setTimeout: (run, ms) => pending[pending.push({ run, ms }) - 1], clearTimeout: (handle) => (pending = pending.filter((p) => p !== handle)) });
  core.folders.set("/w", []);
  for (const name of ["b.md", "sub", "A.md", "c.md"]) core.add(`/w/${name}`, name === "sub");
  core.add("/w/sub/inner.md", false);
  core.add("/w/other", true);
  resetEvents();
  await openWorkspace("/w");
});

describe("the file tree", () => {
  it("lists folders first, then names in collation order, whatever order the folder lists in", () => {
    expect(root.value).toBe("/w");
    expect(names("/w")).toEqual(["other", "sub", "A.md", "b.md", "c.md"]);
    expect(sorted([entry("/w/10.md"), entry("/w/9.md"), entry("/w/z", true)]).map((e) => e.name)).toEqual(["z", "9.md", "10.md"]);
  });

  it("sorts again in the order of a language chosen later, following it from an effect", () => {
    core.folders.set("/w/sv", []);
    listings.value = new Map([...listings.value, ["/w/sv", { entries: sorted([entry("/w/sv/ö.md"), entry("/w/sv/z.md")]), next: null, pages: 1 }]]);
    const language = signal("de");
    const stop = effect(() => useCollation(language.value));
    expect(names("/w/sv")).toEqual(["ö.md", "z.md"]);
    language.value = "sv";
    expect(names("/w/sv")).toEqual(["z.md", "ö.md"]);
    stop();
    useCollation("en");
  });

  it("keeps the folder with the window's session", async () => {
    await tabs.saved();
    expect(core.requests("saveWindow").at(-1)?.["snapshot"]).toMatchObject({ workspace: "/w" });
  });

  it("pages a big folder, sending each page's next back unchanged, hidden entries counted", async () => {
    core.folders.set("/w/big", []);
    for (let n = 0; n < 450; n++) core.add(`/w/big/${n % 90 === 0 ? "." : ""}f${n}.md`, false);
    await toggle("/w/big");
    expect(listings.value.get("/w/big")?.entries).toHaveLength(200);
    await more("/w/big");
    await more("/w/big");
    await more("/w/big");
    const offsets = core
      .requests("directory")
      .filter((r) => r["path"] === "/w/big")
      .map((r) => r["offset"]);
    // Hidden f0, f90 and f180 count in the first page's positions, f270 and f360 in the second's.
    expect(offsets).toEqual([0, 203, 405]);
    expect(listings.value.get("/w/big")).toMatchObject({ next: null, pages: 3 });
    expect(listings.value.get("/w/big")?.entries).toHaveLength(445);
  });

  it("a refresh and a next page at once keep every page and each entry once", async () => {
    core.folders.set("/w/big", []);
    for (let n = 0; n < 450; n++) core.add(`/w/big/f${n}.md`, false);
    await toggle("/w/big");
    core.hold("directory");
    const both = Promise.all([refresh("/w/big"), more("/w/big")]);
    await settle();
    core.release("directory");
    await both;
    const listing = listings.value.get("/w/big");
    expect(listing).toMatchObject({ next: 400, pages: 2 });
    expect(new Set(listing?.entries.map((e) => e.path)).size).toBe(400);
  });

  it("reads as many pages again on a refresh, and forgets a folder gone from disk", async () => {
    core.folders.set("/w/big", []);
    for (let n = 0; n < 250; n++) core.add(`/w/big/f${n}.md`, false);
    await toggle("/w/big");
    await more("/w/big");
    core.add("/w/big/new.md", false);
    await refresh("/w/big");
    expect(listings.value.get("/w/big")?.entries).toHaveLength(251);
    core.folders.delete("/w/big");
    await refresh("/w/big");
    expect(listings.value.has("/w/big")).toBe(false);
    expect(expanded.value.has("/w/big")).toBe(false);
  });
});

describe("file operations", () => {
  it("names a new folder in place; cancelling takes it back", async () => {
    await newFolder("/w");
    expect(naming.value).toEqual({ path: "/w/New folder", created: true });
    expect(names("/w")).toContain("New folder");
    await cancelNaming();
    expect(core.requests("removeDirectory")).toEqual([{ type: "removeDirectory", path: "/w/New folder" }]);
    expect(names("/w")).not.toContain("New folder");
  });

  it("renames a new folder by the name typed, and leaves an unchanged name alone", async () => {
    await newFolder("/w");
    await finishNaming("  notes ");
    expect(names("/w")).toContain("notes");
    await newFolder("/w");
    await finishNaming("New folder");
    expect(core.requests("renamePath")).toHaveLength(1);
  });

  it("keeps naming open when the name is taken, telling why", async () => {
    naming.value = { path: "/w/b.md", created: false };
    await finishNaming("c.md");
    expect(naming.value).toEqual({ path: "/w/b.md", created: false });
    expect(notices.value.at(-1)?.body).toMatchObject({ kind: "error" });
  });

  it("takes the tabs and documents of a renamed folder along", async () => {
    core.disk.set("/w/sub/inner.md", "text");
    const doc = await docs.open("/w/sub/inner.md");
    tabs.add({
      key: "t",
      documentId: doc?.id ?? null,
      path: "/w/sub/inner.md",
      recoveryId: null,
      name: "inner.md",
      mode: "source",
      location: tabs.START,
      readOnly: false,
    });
    await rename("/w/sub", "chapter");
    expect(tabs.tabs.value[0]).toMatchObject({ path: "/w/chapter/inner.md", name: "inner.md" });
    expect(doc?.info.value.path).toBe("/w/chapter/inner.md");
  });

  it.each([
    ["cancel", "/w/b.md", ["b.md", "inner.md"], 1],
    ["keepBoth", "/w/sub/b 2.md", ["b 2.md", "b.md", "inner.md"], 2],
  ])("asks when the name is taken: %s", async (choice, path, inSub, moves) => {
    core.add("/w/sub/b.md", false);
    await toggle("/w/sub");
    vi.mocked(ask).mockResolvedValueOnce(choice);
    const moved = await move("/w/b.md", "/w/sub");
    expect(vi.mocked(ask).mock.lastCall?.[1].map((c) => c.id)).toEqual(["keepBoth", "replace", "cancel"]);
    expect(moved?.path ?? "/w/b.md").toBe(path);
    expect(core.requests("movePath")).toHaveLength(moves);
    expect(names("/w/sub")).toEqual(inSub);
  });

  it("replaces with undo: the replaced item goes to the Trash after the delay", async () => {
    core.add("/w/sub/b.md", false);
    vi.mocked(ask).mockResolvedValueOnce("replace");
    const moved = move("/w/b.md", "/w/sub");
    const replaced = (await moved)?.replaced;
    expect(replaced).toMatch(/^\/w\/sub\/\.kimbet-replaced-.*\/b\.md$/);
    expect(pending.map((p) => p.ms)).toEqual([UNDO_MS]);
    pending[0]?.run();
    await settle();
    expect(core.requests("trash")).toEqual([{ type: "trash", paths: [replaced] }]);
  });

  it("undoes a replace by two moves, and the replaced item stays", async () => {
    core.add("/w/sub/b.md", false);
    vi.mocked(ask).mockResolvedValueOnce("replace");
    const moved = move("/w/b.md", "/w/sub");
    const replaced = (await moved)?.replaced;
    await notices.value.find((n) => n.action?.labelKey === "ui.undo")?.action?.run();
    expect(pending).toEqual([]);
    expect(core.requests("movePath").slice(-2)).toEqual([
      { type: "movePath", from: "/w/sub/b.md", to: "/w" },
      { type: "movePath", from: replaced, to: "/w/sub" },
    ]);
    expect(core.exists("/w/b.md") && core.exists("/w/sub/b.md")).toBe(true);
    expect(core.requests("trash")).toEqual([]);
  });

  it("tells each path the Trash refused, and trashes the rest", async () => {
    await trash(["/w/gone.md", "/w/b.md"]);
    expect(names("/w")).not.toContain("b.md");
    expect(notices.value.map((n) => n.body)).toEqual([{ kind: "error", error: expect.objectContaining({ key: "backend.pathMissing" }) }]);
  });
});

describe("the events poll", () => {
  const push = (sequence: number, paths: string[], error: string | null = null) => core.events.push({ sequence, paths, error });

  it("reads again only the listed folders the events name", async () => {
    await pollEvents();
    await toggle("/w/sub");
    const before = core.requests("directory").length;
    push(1, ["/w/sub/new.md"]);
    core.add("/w/sub/new.md", false);
    await pollEvents();
    expect(
      core
        .requests("directory")
        .slice(before)
        .map((r) => r["path"]),
    ).toEqual(["/w/sub"]);
    expect(core.requests("events").map((r) => r["after"])).toEqual([0, 0]);
    await pollEvents();
    expect(core.requests("events").at(-1)?.["after"]).toBe(1);
  });

  it("reads the whole tree again after a gap in the numbers", async () => {
    push(1, ["/w/a.md"]);
    await pollEvents();
    await toggle("/w/sub");
    const before = core.requests("directory").length;
    push(5, ["/w/elsewhere.md"]);
    await pollEvents();
    expect(
      core
        .requests("directory")
        .slice(before)
        .map((r) => r["path"])
        .sort(),
    ).toEqual(["/w", "/w/sub"]);
  });

  it("tells a failed watch", async () => {
    push(1, [], "inotify watch limit reached");
    await pollEvents();
    expect(notices.value.map((n) => n.body)).toEqual([{ kind: "text", key: "ui.watchFailed", params: { detail: "inotify watch limit reached" } }]);
  });
});

describe("quick open", () => {
  it.each([
    ["", ["/w/a.md", "/w/sub/a.md", "/w/notes/b.md"]],
    ["a", ["/w/a.md", "/w/sub/a.md"]],
    ["SUB a", ["/w/sub/a.md"]],
    ["w", []],
  ])("filters %j keeping the order, matching below the workspace", (query, expected) => {
    expect(filter(["/w/a.md", "/w/sub/a.md", "/w/notes/b.md"], "/w", query)).toEqual(expected);
  });

  it("shows at most 50", () => {
    expect(
      filter(
        Array.from({ length: 80 }, (_, n) => `/w/${n}.md`),
        "/w",
        "",
      ),
    ).toHaveLength(50);
  });
});
