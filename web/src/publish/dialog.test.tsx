// @vitest-environment happy-dom
import { ChangeSet } from "@codemirror/state";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Payload } from "../services/bridge";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, DOT_PNG, FakeCore } from "../testing/fake-core";
import { showAlone } from "../testing/tabs";
import { openPublishDialog } from "./dialog";
import type { Published } from "../services/replies";
import { closeStrip } from "./strip";
import { PublishStrip } from "./strip-view";
import { render } from "preact";

// The fake core, with a build of the test's own in place of its made-up one when given, and
// a first preview refused as stale when asked.
class PublishCore extends FakeCore {
  built: Partial<Published> | null = null;
  staleOnce = false;

  override async invoke(cmd: string, payload: Payload): Promise<unknown> {
    const request = "args" in payload ? (payload.args["request"] as { type: string } | undefined) : undefined;
    const answer = await super.invoke(cmd, payload);
    if (request?.type === "publishPreview" && this.staleOnce) {
      this.staleOnce = false;
      throw { code: "Revision" };
    }
    return (request?.type === "publishPreview" || request?.type === "publishCopy") && this.built ? { ...(answer as Published), ...this.built } : answer;
  }
}

const TEXT = "# Travel notes\n\nSee [the map](https://example.com/map).\n\n![Harbour](harbour.png)\n\n![Hill](hill.png)\n";
let core: PublishCore;
let doc: docs.OpenDocument;
const strip = document.createElement("div");

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  core = new PublishCore();
  useBridge(core);
  notices.value = [];
  docs.documents.value = new Map();
  loaded({ ...DEFAULT_SETTINGS, autosave: false });
  core.disk.set("/home/w/Travel.md", TEXT);
  const opened = docs.open("/home/w/Travel.md");
  await vi.advanceTimersByTimeAsync(0);
  doc = (await opened)!;
  showAlone(doc);
  document.body.append(strip);
  render(<PublishStrip />, strip);
});

afterEach(() => {
  document.querySelector<HTMLButtonElement>(".kb-publish-dialog .kb-dialog-choices button:last-child")?.click();
  closeStrip();
  render(null, strip);
  document.body.replaceChildren();
  vi.useRealTimers();
});

const dialog = () => document.querySelector(".kb-publish-dialog") as HTMLElement | null;
const select = (id: string) => dialog()!.querySelector(`#${id}`) as HTMLSelectElement | null;
const options = (id: string) => [...select(id)!.options].map((o) => [o.value, o.textContent, o.disabled]);
const copyButton = () => dialog()!.querySelector(".kb-publish-copy") as HTMLButtonElement;
const frame = () => dialog()!.querySelector("iframe") as HTMLIFrameElement | null;
const previews = () => core.requests("publishPreview");

async function open() {
  openPublishDialog();
  await vi.advanceTimersByTimeAsync(0);
}

async function choose(id: string, value: string) {
  const field = select(id)!;
  field.value = value;
  field.dispatchEvent(new Event("change", { bubbles: true }));
  await vi.advanceTimersByTimeAsync(300);
}

describe("the publish dialog", () => {
  it("lists the destinations in the core's order by their names, a destination still to come greyed", async () => {
    core.publishing.presets[4]!.ready = false;
    await open();
    expect(options("kb-publish-destination")).toEqual([
      ["wechat", "WeChat Official Account", false],
      ["zhihu", "Zhihu", false],
      ["gdocs", "Google Docs", false],
      ["notion", "Notion", false],
      ["word-mail", "Word / Email (coming later)", true],
      ["long-image", "Long image", false],
      ["static-site", "Static site folder", false],
    ]);
    expect(core.requests("publishPresets")).toEqual([{ type: "publishPresets", id: doc.id }]);
  });

  it.each([
    ["the remembered choice", { preset: "zhihu", theme: null, imageStrategy: "keep-url" }, ["zhihu", "keep-url"]],
    [
      "the destination's own strategy when the remembered one is not allowed",
      { preset: "wechat", theme: "night", imageStrategy: "embed" },
      ["wechat", "steps"],
    ],
    ["the first destination when the remembered one is not ready", { preset: "gdocs", theme: null, imageStrategy: "steps" }, ["wechat", "steps"]],
    ["the first destination without a remembered choice", null, ["wechat", "steps"]],
  ])("opens on %s", async (_, last, [preset, strategy]) => {
    core.publishing.presets[2]!.ready = false;
    core.publishing.last = last;
    await open();
    expect([select("kb-publish-destination")!.value, select("kb-publish-images")!.value]).toEqual([preset, strategy]);
    expect(previews()[0]).toMatchObject({ preset, imageStrategy: strategy, labels: { image: "[Picture {n}]", links: "References" } });
  });

  it("offers each destination's looks and the picture strategies it allows, starting from its default", async () => {
    core.publishing.last = { preset: "wechat", theme: "ink", imageStrategy: "keep-url" };
    await open();
    expect(options("kb-publish-look").map(([value, name]) => [value, name])).toEqual([
      ["simple", "Simple"],
      ["ink", "Ink"],
      ["teal", "Teal"],
      ["orange", "Orange"],
      ["night", "Night"],
    ]);
    expect(select("kb-publish-look")!.value).toBe("ink");
    expect(options("kb-publish-images")).toEqual([
      ["steps", "Pasted one by one", false],
      ["keep-url", "As their web addresses", false],
    ]);
    await choose("kb-publish-destination", "zhihu");
    expect(select("kb-publish-look")).toBeNull();
    expect([select("kb-publish-images")!.value, options("kb-publish-images").map(([value]) => value)]).toEqual(["embed", ["embed", "steps", "keep-url"]]);
    expect(previews().at(-1)).toMatchObject({ preset: "zhihu", theme: null, imageStrategy: "embed" });
    await choose("kb-publish-destination", "long-image");
    expect(select("kb-publish-images")!.disabled).toBe(true);
  });

  it("shows the preview page at the destination's width in a frame that runs no script, asked again after choices and edits rest", async () => {
    await open();
    expect(frame()!.getAttribute("sandbox")).toBe("");
    expect(frame()!.getAttribute("srcdoc")).toContain('<div class="sheet"><h1>Travel notes</h1>');
    expect(frame()!.style.inlineSize).toBe("677px");
    await choose("kb-publish-images", "keep-url");
    await choose("kb-publish-look", "teal");
    expect(previews().map((r) => [r["imageStrategy"], r["theme"]])).toEqual([
      ["steps", "simple"],
      ["keep-url", "simple"],
      ["keep-url", "teal"],
    ]);
    // Two edits in a row make one preview, at the revision they reached.
    for (const insert of ["a", "b"]) docs.edit(doc, ChangeSet.of({ from: TEXT.length, insert }, doc.queue!.text.length, "\n"), { apply() {} });
    await vi.advanceTimersByTimeAsync(1000);
    expect(
      previews()
        .slice(3)
        .map((r) => r["revision"]),
    ).toEqual([doc.info.value.revision]);
  });

  it.each([
    [null, "ltr"],
    ["ar", "rtl"],
    ["he-IL", "rtl"],
  ])("scrolls the preview of a document in %s from the side its lines start on (%s)", async (language, dir) => {
    doc.info.value = { ...doc.info.value, language };
    await open();
    expect(dialog()!.querySelector(".kb-publish-preview")!.getAttribute("dir")).toBe(dir);
    expect(previews()[0]).toMatchObject({ lang: language ?? "en" });
  });

  it("asks again at the current revision when the core refuses a stale one", async () => {
    core.staleOnce = true;
    await open();
    expect(previews()).toHaveLength(2);
    expect(frame()).not.toBeNull();
    expect(dialog()!.querySelector(".kb-publish-failed")).toBeNull();
  });

  it("tells the losses and the checks in words, with counts, sizes and the picture's number", async () => {
    core.built = {
      losses: [
        { kind: "linksFootnotes", count: 1200, detail: null },
        { kind: "styleDropped", count: 1, detail: "h1::after" },
      ],
      preflight: [
        { kind: "noTitle", level: "warning", value: 0, limit: null },
        { kind: "imagePixels", level: "warning", value: 1400, limit: 1080, number: 2 },
        { kind: "size", level: "info", value: 5120, limit: null },
      ],
    };
    await open();
    const items = (selector: string) => [...dialog()!.querySelectorAll(`${selector} li`)].map((li) => li.textContent);
    expect(items(".kb-publish-losses")).toEqual(["Links turned into numbered notes at the end: 1,200", "Style rules left out: 1 h1::after"]);
    expect(items(".kb-publish-checks")).toEqual([
      "Warning The document has no title.",
      "Warning Picture 2 is 1,400 pixels wide; the destination takes up to 1,080.",
      "Note Size of the copy: 5 kB",
    ]);
  });
});

describe("copying", () => {
  const clipboard = () => core.calls.filter((c) => c.cmd.startsWith("plugin:clipboard-manager|")).map((c) => [c.cmd, c.args]);

  it("puts the HTML with the text beside it on the clipboard in one offer, then leaves the strip", async () => {
    core.publishing.last = { preset: "gdocs", theme: null, imageStrategy: "embed" };
    await open();
    copyButton().click();
    await vi.advanceTimersByTimeAsync(0);
    const copy = core.requests("publishCopy")[0]!;
    expect(copy).toMatchObject({ id: doc.id, revision: doc.info.value.revision, preset: "gdocs", imageStrategy: "embed" });
    expect(clipboard()).toEqual([
      ["plugin:clipboard-manager|write_html", { html: `<meta charset="utf-8"><h1>Travel notes</h1><p>${TEXT.length} characters</p>`, altText: TEXT }],
    ]);
    expect(dialog()).toBeNull();
    expect(strip.querySelector(".kb-publish-strip span")?.textContent).toBe("The copy is on the clipboard. Paste it into the destination's editor.");
    expect(strip.querySelectorAll(".kb-publish-step")).toHaveLength(0);
  });

  it("puts the text alone on the clipboard for a destination that takes Markdown", async () => {
    core.publishing.last = { preset: "notion", theme: null, imageStrategy: "keep-url" };
    await open();
    copyButton().click();
    await vi.advanceTimersByTimeAsync(0);
    expect(clipboard()).toEqual([["plugin:clipboard-manager|write_text", { text: TEXT }]]);
  });

  it.each([
    ["long-image", "A long image is saved as picture files, so there is nothing to copy."],
    ["static-site", "A static-site post is written into the site's folder, so there is nothing to copy."],
  ])("holds Copy back for %s and says why", async (preset, why) => {
    await open();
    await choose("kb-publish-destination", preset);
    expect(copyButton().disabled).toBe(true);
    expect(dialog()!.querySelector(`#${copyButton().getAttribute("aria-describedby")}`)?.textContent).toBe(why);
    expect(frame()).not.toBeNull();
  });

  it("leaves the pictures to paste one by one in their steps' order, each copied as PNG and marked", async () => {
    core.built = {
      images: [
        { index: 1, step: 2, src: "hill.png", alt: "Hill", placement: "step", mime: "image/png", bytes: 10 },
        { index: 2, step: null, src: "https://example.com/a.png", alt: "", placement: "url", mime: null, bytes: 0 },
        { index: 0, step: 1, src: "harbour.png", alt: "Harbour", placement: "step", mime: "image/png", bytes: 10 },
      ],
    };
    await open();
    copyButton().click();
    await vi.advanceTimersByTimeAsync(0);
    expect(strip.querySelector(".kb-publish-strip span")?.textContent).toBe(
      "The text is on the clipboard. Paste it into the editor first, then copy each picture here and paste it at its mark.",
    );
    const steps = () => [...strip.querySelectorAll<HTMLButtonElement>(".kb-publish-step")];
    expect(steps().map((b) => [b.dataset["step"], b.textContent, b.title])).toEqual([
      ["1", "Copy picture 1", "Harbour"],
      ["2", "Copy picture 2", "Hill"],
    ]);
    steps()[1]!.click();
    await vi.advanceTimersByTimeAsync(0);
    steps()[0]!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("clipboardImage")).toEqual([
      { type: "clipboardImage", id: doc.id, src: "hill.png" },
      { type: "clipboardImage", id: doc.id, src: "harbour.png" },
    ]);
    const png = Uint8Array.from(atob(DOT_PNG), (c) => c.charCodeAt(0));
    expect(core.clipboardWrites).toEqual([png, png]);
    expect(steps().map((b) => [b.textContent, b.classList.contains("kb-publish-step-copied")])).toEqual([
      ["Picture 1 copied ✓", true],
      ["Picture 2 copied ✓", true],
    ]);
    strip.querySelector<HTMLButtonElement>(".kb-publish-strip-close")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(strip.querySelector(".kb-publish-strip")).toBeNull();
  });
});
