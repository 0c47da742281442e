// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { ImageAsset } from "../services/replies";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { FakeCore, settle } from "../testing/fake-core";
import { pasted, pictureInput } from "./input";

let core: FakeCore;
let id: string;
let placed: Array<readonly ImageAsset[]>;
const place = (assets: readonly ImageAsset[]) => void placed.push(assets);

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  notices.value = [];
  placed = [];
  id = ((await core.invoke("request", { args: { request: { type: "openUntitled", text: "" } } })) as { id: string }).id;
});

// A drag or clipboard payload: its files and its typed data.
function transfer(files: File[], data: Record<string, string> = {}): DataTransfer {
  const types = [...Object.keys(data), ...(files.length > 0 ? ["Files"] : [])];
  return { files, types, getData: (type: string) => data[type] ?? "" } as unknown as DataTransfer;
}

const picture = (name: string, bytes = [137, 80, 78, 71], type = "image/png") => new File([new Uint8Array(bytes)], name, { type, lastModified: 7 });

describe("what a paste carries", () => {
  it.each([
    ["text", transfer([], { "text/plain": "hello" }), "text"],
    ["HTML", transfer([], { "text/html": "<b>hi</b>" }), "text"],
    ["files before text", transfer([picture("a.png")], { "text/plain": "a.png" }), "files"],
    ["empty text", transfer([], { "text/plain": "" }), "clipboard"],
    ["a picture type only", transfer([], { "image/png": "" }), "clipboard"],
    ["nothing", transfer([]), "clipboard"],
  ])("%s", (_name, data, kind) => {
    expect(pasted(data).kind).toBe(kind);
  });
});

describe("pasting pictures", () => {
  it("leaves text to the view", () => {
    expect(pictureInput(id).paste(transfer([], { "text/plain": "words" }), place)).toBe(false);
    expect(pictureInput(id).paste(null, place)).toBe(false);
    expect(core.calls.filter((call) => call.cmd !== "request")).toEqual([]);
  });

  it("stores pasted files as their bytes under their names and places them together", async () => {
    // 24,577 bytes: one past the first piece the text is encoded in.
    const long = Array.from({ length: 24_577 }, (_, at) => at % 256);
    expect(pictureInput(id).paste(transfer([picture("cat.png", [1, 2, 3]), picture("cat.png", long)]), place)).toBe(true);
    await settle();
    expect(core.requests("assetImport").map((r) => r["input"])).toEqual([
      { kind: "bytes", name: "cat.png", base64: "AQID" },
      { kind: "bytes", name: "cat.png", base64: Buffer.from(long).toString("base64") },
    ]);
    expect(placed).toEqual([
      [
        { name: "cat.png", src: "assets/cat.png" },
        { name: "cat-2.png", src: "assets/cat-2.png" },
      ],
    ]);
  });

  it("asks for the clipboard's picture when the paste holds neither text nor files, named by the interface's word", async () => {
    core.clipboardPicture = "iVBORw==";
    expect(pictureInput(id).paste(transfer([]), place)).toBe(true);
    await settle();
    expect(core.calls.filter((call) => call.cmd === "clipboard_image")).toEqual([{ cmd: "clipboard_image", args: { id, name: "Picture" } }]);
    // Its alternative text is the word alone, without the file's ending.
    expect(placed).toEqual([[{ name: "Picture", src: "assets/Picture.png" }]]);
  });

  it("places nothing and tells nothing when the clipboard holds no picture", async () => {
    pictureInput(id).paste(transfer([]), place);
    await settle();
    expect(placed).toEqual([]);
    expect(notices.value).toEqual([]);
  });

  it("refuses a file over 8 MiB without sending it, and still places the others", async () => {
    // Files that say their size, holding a few bytes: the size alone decides.
    const sized = (name: string, size: number) => Object.defineProperty(picture(name), "size", { value: size });
    const big = sized("big.png", 8_388_609);
    const limit = sized("limit.png", 8_388_608);
    pictureInput(id).paste(transfer([big, limit]), place);
    await settle();
    expect(core.requests("assetImport").map((r) => (r["input"] as { name: string }).name)).toEqual(["limit.png"]);
    expect(placed).toEqual([[{ name: "limit.png", src: "assets/limit.png" }]]);
    expect(notices.value.map((n) => n.body)).toMatchObject([{ kind: "error", error: { value: { message: { key: "ui.imageLimit" } } } }]);
  });
});

describe("dropping files", () => {
  beforeEach(() => {
    core.folders.set("/w", []);
    core.add("/w/found.png", false);
    core.add("/w/notes.md", false);
    core.disk.set("/w/notes.md", "# Notes\n");
  });

  it("copies pictures from their paths, from the path found for them, or sends their bytes", async () => {
    const data = transfer([picture("shot.png"), picture("found.png"), picture("lost.gif", [71, 73, 70], "image/gif")], {
      "text/uri-list": "file:///home/me/pics/shot.png",
    });
    expect(pictureInput(id).drop(data, place)).toBe(true);
    await settle();
    expect(core.requests("locateDropped").map((r) => r["name"])).toEqual(["found.png", "lost.gif"]);
    expect(core.requests("assetImport").map((r) => r["input"])).toEqual([
      { kind: "file", path: "/home/me/pics/shot.png" },
      { kind: "file", path: "/w/found.png" },
      { kind: "bytes", name: "lost.gif", base64: "R0lG" },
    ]);
    expect(placed.flat().map((asset) => asset.src)).toEqual(["assets/shot.png", "assets/found.png", "assets/lost.png"]);
  });

  it("opens the other files as documents, after placing the pictures", async () => {
    const data = transfer([new File(["# Notes\n"], "notes.md"), picture("pics.webp", [1], "")], {});
    pictureInput(id).drop(data, place);
    await settle();
    expect(placed.flat().map((asset) => asset.name)).toEqual(["pics.png"]);
    expect(core.requests("open")).toEqual([{ type: "open", path: "/w/notes.md" }]);
  });

  it("leaves a drop without files to the view", () => {
    expect(pictureInput(id).drop(transfer([], { "text/plain": "moved" }), place)).toBe(false);
    expect(pictureInput(id).drop(null, place)).toBe(false);
  });

  it("tells a picture the core refuses and places the rest", async () => {
    core.docs.delete(id);
    pictureInput(id).drop(transfer([picture("a.png")], { "text/uri-list": "file:///a.png" }), place);
    await settle();
    expect(placed).toEqual([]);
    expect(notices.value.map((n) => n.body)).toMatchObject([{ kind: "error", error: { value: { message: { key: "backend.closed" } } } }]);
  });
});
