// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { forgetDocument } from "../stores/images";
import { notices } from "../stores/notices";
import { FakeCore, settle } from "../testing/fake-core";
import { fileName, openImageDialog } from "./dialog";

let core: FakeCore;
let id: string;
let relinked: string[];

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  notices.value = [];
  relinked = [];
  id = ((await core.invoke("request", { args: { request: { type: "openUntitled", text: "" } } })) as { id: string }).id;
  // A PNG file's first bytes, as a data URL.
  core.images.set("assets/a%20b.png", "data:image/png;base64,iVBORw0KGgo=");
});

afterEach(() => {
  forgetDocument(id);
  document.body.replaceChildren();
});

async function open(src: string) {
  openImageDialog(id, src, (next) => void relinked.push(next));
  await settle();
  const dialog = document.querySelector(".kb-image-dialog") as HTMLElement;
  const button = (label: string) => [...dialog.querySelectorAll("button")].find((b) => b.textContent === label);
  return { dialog, button };
}

describe("the image dialog", () => {
  it("stores the picture again under the name typed and links the image to it", async () => {
    const { dialog } = await open("assets/a%20b.png");
    const field = dialog.querySelector("input") as HTMLInputElement;
    expect(field.value).toBe("a b.png");
    field.value = "sunrise";
    field.dispatchEvent(new Event("input", { bubbles: true }));
    await settle();
    (dialog.querySelector("form") as HTMLFormElement).requestSubmit();
    await settle();
    expect(core.requests("assetImport").map((r) => r["input"])).toEqual([{ kind: "rename", src: "assets/a%20b.png", name: "sunrise" }]);
    expect(relinked).toEqual(["assets/sunrise.png"]);
    expect(document.querySelector(".kb-image-dialog")).toBeNull();
  });

  it("shows the file in its folder, and copies a PNG picture as its own bytes", async () => {
    const { button } = await open("assets/a%20b.png");
    button("Show in folder")!.click();
    await settle();
    button("Copy image")!.click();
    await settle();
    expect(core.requests("revealAsset")).toEqual([{ type: "revealAsset", id, src: "assets/a%20b.png" }]);
    expect(core.clipboardWrites.map((bytes) => [...bytes])).toEqual([[137, 80, 78, 71, 13, 10, 26, 10]]);
    expect(notices.value.map((n) => n.body)).toEqual([{ kind: "text", key: "ui.imageCopied" }]);
  });

  it("offers neither a new name nor the folder for a web picture, and no copy of a missing one", async () => {
    const web = await open("https://example.org/sun.png");
    expect(web.dialog.querySelector("input")).toBeNull();
    expect(web.button("Show in folder")).toBeUndefined();
    document.body.replaceChildren();
    const missing = await open("assets/gone.png");
    expect(missing.dialog.querySelector(".kb-image-why")?.textContent).toBe("Image not found: {{path}}");
    expect(missing.button("Copy image")!.disabled).toBe(true);
  });

  it.each([
    ["assets/a%20b.png", "a b.png"],
    ["pics/sun.png?v=2#top", "sun.png"],
    ["bad%zz.png", "bad%zz.png"],
  ])("names the file of %s as %s", (src, name) => {
    expect(fileName(src)).toBe(name);
  });
});
