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
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { openPublishDialog } from "./dialog";
import type { Published } from "../services/replies";
import { closeStrip } from "./strip";
import { PublishStrip } from "./strip-view";
import { render } from "preact";

// The fake core, with a build of the test's own in place of its made-up one when given, a
// first preview refused as stale when asked, and the folders the desktop's chooser answers
// with, in turn (none left: cancelled).
class PublishCore extends FakeCore {
  built: Partial<Published> | null = null;
  staleOnce = false;
  readonly chosen: string[] = [];

  override async invoke(cmd: string, payload: Payload): Promise<unknown> {
    if (cmd === "plugin:dialog|open") {
      await super.invoke(cmd, payload);
      return this.chosen.shift() ?? null;
    }
    const request = "args" in payload ? (payload.args["request"] as { type: string } | undefined) : undefined;
    const answer = await super.invoke(cmd, payload);
    if (request?.type === "publishPreview" && this.staleOnce) {
      this.staleOnce = false;
      throw { code: "Revision" };
    }
    const built = request?.type === "publishPreview" || request?.type === "publishCopy" || request?.type === "publishLongImage";
    return built && this.built ? { ...(answer as object), ...this.built } : answer;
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

const button = (selector: string) => dialog()!.querySelector(selector) as HTMLButtonElement | null;
const choosers = () => core.calls.filter((c) => c.cmd === "plugin:dialog|open").map((c) => c.args!["options"]);
const noticeTexts = () => notices.value.map((n) => (n.body.kind === "error" ? errorText(n.body.error, lookup) : t(n.body.key, n.body.params)));

async function type(id: string, value: string) {
  const field = dialog()!.querySelector(`#${id}`) as HTMLInputElement;
  field.value = value;
  field.dispatchEvent(new Event("input", { bubbles: true }));
  await vi.advanceTimersByTimeAsync(300);
}

async function click(selector: string) {
  button(selector)!.click();
  await vi.advanceTimersByTimeAsync(0);
}

describe("the long image", () => {
  const pages = () => [...dialog()!.querySelectorAll<HTMLImageElement>(".kb-publish-pages img")];
  const longs = () => core.requests("publishLongImage");

  beforeEach(() => {
    core.publishing.last = { preset: "long-image", theme: null, imageStrategy: "embed" };
  });

  it("draws its pages from the dialog's starting choices in place of a preview, each shown at its size in points", async () => {
    await open();
    expect(previews()).toEqual([]);
    expect(longs()).toHaveLength(1);
    expect(longs()[0]).toMatchObject({ id: doc.id, revision: doc.info.value.revision, preset: "long-image", imageStrategy: "embed" });
    expect(longs()[0]!["long"]).toEqual({ ratio: "3:4", width: 1080, scale: 3, breaks: "auto", watermark: "", pageNumbers: false });
    expect(pages().map((img) => [img.alt, img.getAttribute("width"), img.getAttribute("height"), img.src])).toEqual([
      ["Page 1 of 2", "360", "480", `data:image/png;base64,${DOT_PNG}`],
      ["Page 2 of 2", "360", "480", `data:image/png;base64,${DOT_PNG}`],
    ]);
    expect(frame()).toBeNull();
  });

  it("offers only the shapes, widths, scales and breaks the core draws, and draws again for each change", async () => {
    await open();
    expect(options("kb-publish-ratio")).toEqual([
      ["whole", "One long page", false],
      ["3:4", "3:4", false],
      ["9:16", "9:16", false],
      ["1:1", "1:1", false],
      ["2.35:1", "2.35:1", false],
    ]);
    expect(options("kb-publish-width").map(([value, name]) => [value, name])).toEqual([
      ["750", "750"],
      ["1080", "1,080"],
      ["1242", "1,242"],
    ]);
    expect(options("kb-publish-scale").map(([value]) => value)).toEqual(["2", "3"]);
    expect(options("kb-publish-breaks").map(([value, name]) => [value, name])).toEqual([
      ["headings", "At every main heading"],
      ["auto", "Only where a page is full"],
    ]);
    await choose("kb-publish-ratio", "whole");
    await choose("kb-publish-width", "750");
    await choose("kb-publish-scale", "2");
    await choose("kb-publish-breaks", "headings");
    const numbers = dialog()!.querySelector("#kb-publish-numbers") as HTMLInputElement;
    numbers.click();
    await vi.advanceTimersByTimeAsync(300);
    expect(longs().at(-1)!["long"]).toEqual({ ratio: "whole", width: 750, scale: 2, breaks: "headings", watermark: "", pageNumbers: true });
    expect(pages().map((img) => [img.alt, img.getAttribute("width")])).toEqual([["Page 1 of 1", "375"]]);
  });

  it("takes a watermark of at most 40 characters and sends it trimmed", async () => {
    await open();
    await type("kb-publish-watermark", `  ${"印".repeat(38)}😀😀😀`);
    const field = dialog()!.querySelector("#kb-publish-watermark") as HTMLInputElement;
    expect(field.value).toBe(`  ${"印".repeat(38)}`);
    expect(longs().at(-1)!["long"]).toMatchObject({ watermark: "印".repeat(38) });
  });

  it("saves the pages into the folder chosen and lists the files written; a cancelled chooser saves nothing", async () => {
    core.add("/home/w/pictures", true);
    await open();
    await click(".kb-publish-save");
    expect(choosers()).toEqual([{ title: "Choose the folder for the pages", directory: true, canCreateDirectories: true }]);
    expect(core.requests("publishLongImageSave")).toEqual([]);
    core.chosen.push("/home/w/pictures");
    await choose("kb-publish-ratio", "9:16");
    await click(".kb-publish-save");
    expect(core.requests("publishLongImageSave")).toEqual([
      expect.objectContaining({ folder: "/home/w/pictures", long: expect.objectContaining({ ratio: "9:16" }), revision: doc.info.value.revision }),
    ]);
    const saved = [...dialog()!.querySelectorAll(".kb-publish-saved li bdi")].map((bdi) => bdi.textContent);
    expect(saved).toEqual(["/home/w/pictures/Travel notes-1.png", "/home/w/pictures/Travel notes-2.png"]);
    // Another choice makes other pages: the list of the last save goes.
    await choose("kb-publish-scale", "2");
    expect(dialog()!.querySelector(".kb-publish-saved")).toBeNull();
  });

  it("tells why a save failed", async () => {
    core.chosen.push("/gone");
    await open();
    await click(".kb-publish-save");
    expect(noticeTexts()).toEqual([t("backend.pathMissing", { path: "/gone" })]);
  });

  it("lists the pictures it could not draw", async () => {
    core.built = { losses: [{ kind: "imagesMissing", count: 1, detail: null }] };
    await open();
    expect([...dialog()!.querySelectorAll(".kb-publish-losses li")].map((li) => li.textContent)).toEqual(["Pictures that could not be found: 1"]);
  });
});

describe("the static-site post", () => {
  const field = (id: string) => dialog()!.querySelector(`#${id}`) as HTMLInputElement;
  const writes = () => core.requests("publishSiteWrite").map((r) => r["site"]);
  const text = (selector: string) => dialog()!.querySelector(selector)?.textContent ?? null;
  const today = () => {
    const now = new Date();
    return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
  };

  beforeEach(() => {
    core.publishing.last = { preset: "static-site", theme: null, imageStrategy: "embed" };
    core.add("/home/w/blog", true);
    core.add("/home/w/hugo-site", true);
  });

  it("starts on the generator last written to, in its folder, with the slug from the title, today's date and the post's place", async () => {
    core.publishing.folders = { jekyll: "/home/w/blog" };
    await open();
    expect(select("kb-publish-generator")!.value).toBe("jekyll");
    expect(options("kb-publish-generator").map(([value, name]) => [value, name])).toEqual([
      ["hugo", "Hugo"],
      ["jekyll", "Jekyll"],
      ["astro", "Astro"],
      ["hexo", "Hexo"],
    ]);
    expect(text(".kb-publish-folder-path")).toBe("/home/w/blog");
    expect([field("kb-publish-slug").value, field("kb-publish-date").value]).toEqual(["travel-notes", today()]);
    expect(text(".kb-publish-post-path")).toBe(`_posts/${today()}-travel-notes.md`);
    field("kb-publish-draft").click();
    await vi.advanceTimersByTimeAsync(0);
    expect(text(".kb-publish-post-path")).toBe("_drafts/travel-notes.md");
    // The preview is still the page the post makes.
    expect(frame()).not.toBeNull();
  });

  it("keeps a folder for each generator, picked in the desktop's chooser, and writes only with one", async () => {
    core.publishing.folders = { jekyll: "/home/w/blog" };
    await open();
    await choose("kb-publish-generator", "hugo");
    expect(text(".kb-publish-folder-path")).toBe("No folder chosen");
    expect(button(".kb-publish-write")!.disabled).toBe(true);
    core.chosen.push("/home/w/hugo-site");
    await click(".kb-publish-folder-pick");
    expect(choosers()).toEqual([{ title: "Site folder", directory: true, canCreateDirectories: true }]);
    expect(text(".kb-publish-folder-path")).toBe("/home/w/hugo-site");
    await choose("kb-publish-generator", "jekyll");
    expect(text(".kb-publish-folder-path")).toBe("/home/w/blog");
    await click(".kb-publish-folder-pick");
    expect(choosers().at(-1)).toMatchObject({ defaultPath: "/home/w/blog" });
    expect(text(".kb-publish-folder-path")).toBe("/home/w/blog");
    await choose("kb-publish-generator", "hugo");
    expect(button(".kb-publish-write")!.disabled).toBe(false);
  });

  it("asks before replacing a post that is there, and replaces it only when told", async () => {
    core.publishing.folders = { hugo: "/home/w/hugo-site" };
    core.disk.set("/home/w/harbour.png", "png");
    await open();
    await click(".kb-publish-write");
    const first = { generator: "hugo", folder: "/home/w/hugo-site", slug: "travel-notes", date: today(), draft: false, replace: false };
    expect(writes()).toEqual([first]);
    expect(text(".kb-publish-shown")).toBe("content/posts/travel-notes/");
    expect(text(".kb-publish-images-copied")).toBe("Pictures copied: 1");
    expect([...dialog()!.querySelectorAll(".kb-publish-missing li")].map((li) => li.textContent)).toEqual(["hill.png"]);

    await click(".kb-publish-write");
    expect(writes()).toEqual([first, first]);
    expect([...dialog()!.querySelectorAll(".kb-publish-exists li")].map((li) => li.textContent)).toEqual([
      "content/posts/travel-notes/index.md",
      "content/posts/travel-notes/harbour.png",
    ]);
    expect(button(".kb-publish-write")!.disabled).toBe(true);
    expect(dialog()!.querySelector(".kb-publish-written")).toBeNull();
    await click(".kb-publish-keep");
    expect(dialog()!.querySelector(".kb-publish-exists")).toBeNull();
    expect(writes()).toHaveLength(2);

    await click(".kb-publish-write");
    await click(".kb-publish-replace");
    expect(writes().at(-1)).toEqual({ ...first, replace: true });
    expect(dialog()!.querySelector(".kb-publish-exists")).toBeNull();
    expect(text(".kb-publish-shown")).toBe("content/posts/travel-notes/");
  });

  it("sends the slug and date the writer typed, trimmed, and says which one the core refused", async () => {
    core.publishing.folders = { astro: "/home/w/blog" };
    await open();
    await type("kb-publish-slug", "  mi viaje ");
    expect(field("kb-publish-slug").value).toBe("  mi viaje ");
    expect(text(".kb-publish-post-path")).toBe("src/content/blog/mi viaje.md");
    await click(".kb-publish-write");
    expect(writes().at(-1)).toMatchObject({ slug: "mi viaje" });
    expect(noticeTexts()).toEqual(["Invalid value: Slug"]);
    await type("kb-publish-slug", "mi-viaje");
    await type("kb-publish-date", "2024-5-1");
    await click(".kb-publish-write");
    expect(writes().at(-1)).toMatchObject({ slug: "mi-viaje", date: "2024-5-1" });
    expect(noticeTexts().at(-1)).toBe("Invalid value: Date");
  });

  it("proposes the slug from the file's name when the document has no title", async () => {
    core.built = { title: null };
    core.publishing.folders = { hexo: "/home/w/blog" };
    await open();
    expect(field("kb-publish-slug").value).toBe("travel");
    expect(text(".kb-publish-post-path")).toBe("source/_posts/travel.md");
  });

  it("keeps paths in their own direction in a right-to-left interface", async () => {
    core.publishing.folders = { hugo: "/home/w/hugo-site" };
    await open();
    const post = dialog()!.querySelector(".kb-publish-post-path")!;
    expect([post.tagName, post.getAttribute("dir")]).toEqual(["BDI", "ltr"]);
    expect(dialog()!.querySelector(".kb-publish-folder-path")!.tagName).toBe("BDI");
    expect([field("kb-publish-slug").getAttribute("dir"), field("kb-publish-date").getAttribute("dir")]).toEqual(["auto", "ltr"]);
  });
});

describe("the paste-test kit", () => {
  const kits = () => core.requests("publishTestKit");

  it("is written from the fixture in Traditional Chinese into the folder chosen, then shown in the file manager", async () => {
    core.add("/home/w", true);
    core.chosen.push("/home/w");
    await open();
    await click(".kb-publish-kit");
    // The fixture's formulas are drawn by a renderer that loads when first needed.
    await vi.waitFor(() => expect(core.requests("revealPath")).toHaveLength(1));
    expect(choosers()).toEqual([{ title: "Choose where to put the paste-test kit", directory: true, canCreateDirectories: true }]);
    const kit = kits()[0]!;
    expect(kit).toMatchObject({ id: "", revision: 0, preset: "", imageStrategy: null, theme: null, lang: "zh-TW", folder: "/home/w" });
    expect((kit["highlight"] as unknown[]).length).toBe(1);
    expect((kit["math"] as Array<{ tex: string; display: boolean }>).map((m) => [m.tex.trim(), m.display])).toEqual([
      ["E = mc^2", false],
      ["\\int_0^1 x^2 \\, dx = \\frac{1}{3}", true],
    ]);
    const now = new Date();
    const folder = `/home/w/kimbet-paste-test-${now.getFullYear()}${String(now.getMonth() + 1).padStart(2, "0")}${String(now.getDate()).padStart(2, "0")}`;
    expect(noticeTexts()).toEqual([`The paste-test kit is in \u2068${folder}\u2069. Files written: 12.`]);
    expect(core.requests("revealPath")).toEqual([{ type: "revealPath", path: folder }]);
    // The dialog stays on the writer's document.
    expect(dialog()).not.toBeNull();
  });

  it("writes nothing when the chooser is cancelled, and tells why a folder cannot take it", async () => {
    await open();
    await click(".kb-publish-kit");
    expect(kits()).toEqual([]);
    core.chosen.push("/gone");
    await click(".kb-publish-kit");
    await vi.waitFor(() => expect(notices.value).toHaveLength(1));
    expect(kits()).toHaveLength(1);
    expect(noticeTexts()).toEqual([t("backend.pathMissing", { path: "/gone" })]);
    expect(core.requests("revealPath")).toEqual([]);
    expect(button(".kb-publish-kit")!.disabled).toBe(false);
  });
});
