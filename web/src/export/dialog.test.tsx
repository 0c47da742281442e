// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { t } from "../i18n";
import type { Payload } from "../services/bridge";
import { useBridge } from "../services/bridge";
import type { TemplateSummary } from "../services/replies";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, type FakeConversion } from "../testing/fake-core";
import { showAlone } from "../testing/tabs";
import { codeLanguage } from "../editor/code/languages";
import { openExportDialog, openPrintDialog } from "./dialog";

// The fake core with what the export asks besides its jobs: the templates, and the save chooser.
class ExportCore extends FakeCore {
  templates: TemplateSummary[] = [
    { id: "kr-gov", lang: "ko", name: "공문서", standard: "행정업무운영 편람" },
    { id: "us-letter", lang: "en", name: "Business letter", standard: "Block format" },
  ];
  chosen: string | null = "/home/w/Report.pdf";

  override async invoke(cmd: string, payload: Payload): Promise<unknown> {
    const args = "args" in payload ? payload.args : {};
    if (cmd === "plugin:dialog|save") {
      this.calls.push({ cmd, args });
      return this.chosen;
    }
    if (cmd === "request" && (args["request"] as { type: string }).type === "exportTemplates") {
      this.calls.push({ cmd, request: { type: "exportTemplates" } });
      return structuredClone(this.templates);
    }
    return super.invoke(cmd, payload);
  }
}

let core: ExportCore;

// The document's code is coloured by a parser loaded on first use: loaded here, before the
// timers stand still.
beforeAll(async () => {
  await codeLanguage("js")!.load();
});

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  core = new ExportCore();
  useBridge(core);
  notices.value = [];
  docs.documents.value = new Map();
  loaded({ ...DEFAULT_SETTINGS, autosave: false });
  core.disk.set("/home/w/Report.md", "# Report\n\n```js\nlet a = 1;\n```\n");
  const opened = docs.open("/home/w/Report.md");
  await vi.advanceTimersByTimeAsync(0);
  const doc = (await opened)!;
  showAlone(doc);
});

afterEach(() => {
  document.querySelector<HTMLButtonElement>(".kb-dialog-choices button:last-child")?.click();
  document.body.replaceChildren();
  vi.useRealTimers();
});

const dialog = () => document.querySelector(".kb-export-dialog") as HTMLElement;
const button = (label: string) => [...dialog().querySelectorAll("button")].find((b) => b.textContent === label);
const field = <T extends HTMLElement>(id: string) => dialog().querySelector(`#${id}`) as T | null;
const job = () => [...core.conversions.values()].at(-1) as FakeConversion;

async function choose(id: string, value: string) {
  const select = field<HTMLSelectElement>(id)!;
  select.value = value;
  select.dispatchEvent(new Event("change", { bubbles: true }));
  await vi.advanceTimersByTimeAsync(0);
}

async function type(id: string, value: string) {
  const input = field<HTMLInputElement>(id)!;
  input.value = value;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await vi.advanceTimersByTimeAsync(0);
}

async function open() {
  openExportDialog();
  await vi.advanceTimersByTimeAsync(0);
}

describe("the export dialog", () => {
  it("lists the formats and asks for each only what it takes", async () => {
    await open();
    const options = [...field<HTMLSelectElement>("kb-export-format")!.options].map((o) => [o.value, o.disabled]);
    expect(options).toEqual([
      ["html", false],
      ["pdf", false],
      ["png", false],
      ["docx", false],
      ["hwpx", false],
    ]);
    expect([field("kb-export-template"), field("kb-export-margin")]).toEqual([null, null]);
    await choose("kb-export-format", "docx");
    const templates = [...field<HTMLSelectElement>("kb-export-template")!.options].map((o) => o.textContent);
    // The English document's template comes before the Korean one the catalogue lists first.
    expect(templates).toEqual(["No template", "Business letter · Block format", "공문서 · 행정업무운영 편람"]);
    expect(field("kb-export-margin")).toBeNull();
    // HWPX offers the same templates in the same order.
    await choose("kb-export-format", "hwpx");
    expect([...field<HTMLSelectElement>("kb-export-template")!.options].map((o) => o.textContent)).toEqual(templates);
    await choose("kb-export-format", "pdf");
    expect([field("kb-export-template"), field("kb-export-paper") !== null, field("kb-export-numbers") !== null]).toEqual([null, true, true]);
    // English has no vertical lines.
    expect(field("kb-export-vertical")).toBeNull();
  });

  it.each([
    ["4.9", true],
    ["5", false],
    ["12.5", false],
    ["50", false],
    ["50.1", true],
    ["", true],
  ])("with a margin of %j mm holds the export back: %s", async (margin, held) => {
    await open();
    await choose("kb-export-format", "pdf");
    await type("kb-export-margin", margin);
    expect(button("Export…")!.disabled).toBe(held);
    expect(button("Preview")!.disabled).toBe(held);
    expect(field("kb-export-margin")!.getAttribute("aria-invalid")).toBe(String(held));
  });

  it("suggests the document's name with the format's extension, then follows the job to the written file, shown or opened", async () => {
    await open();
    await choose("kb-export-format", "pdf");
    await type("kb-export-margin", "12");
    button("Export…")!.click();
    await vi.advanceTimersByTimeAsync(0);
    const asked = core.calls.find((c) => c.cmd === "plugin:dialog|save")!.args!["options"];
    expect(asked).toMatchObject({ defaultPath: "/home/w/Report.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });
    expect(job().input).toMatchObject({ kind: "export", path: "/home/w/Report.pdf", format: "pdf", margin_mm: 12, bookmarks: true });
    expect(dialog().querySelector(".kb-export-progress")?.textContent).toContain(t("backend.preparing"));
    expect(button("Cancel")).toBeDefined();
    Object.assign(job().progress, { stage: "backend.generating" });
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog().querySelector(".kb-export-progress")?.textContent).toContain(t("backend.generating"));
    Object.assign(job().progress, {
      state: "done",
      stage: "backend.complete",
      path: "/home/w/Report.pdf",
      warnings: [{ key: "backend.taskBusy" }, { key: "ui.exportMarginRange", values: { min: "1", max: "2" } }],
    });
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog().querySelector(".kb-export-path")?.textContent).toBe("/home/w/Report.pdf");
    expect([...dialog().querySelectorAll(".kb-export-warnings li")].map((li) => li.textContent)).toEqual(["Another task is still running.", "1 to 2 mm"]);
    button("Show in folder")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("revealPath")).toEqual([{ type: "revealPath", path: "/home/w/Report.pdf" }]);
    button("Open")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("openConversion")).toEqual([{ type: "openConversion", id: job().id }]);
  });

  it("stays as it was when the save chooser is cancelled", async () => {
    core.chosen = null;
    await open();
    button("Export…")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect([core.requests("convert"), dialog().querySelector(".kb-export-progress")]).toEqual([[], null]);
  });

  it("tells why a job failed, and a new export releases the job before it", async () => {
    core.chosen = "/home/w/Report.html";
    await open();
    button("Export…")!.click();
    await vi.advanceTimersByTimeAsync(0);
    const first = job();
    Object.assign(first.progress, { state: "error", error: { code: "Localized", message: { key: "backend.exportExtension", values: { extension: "html" } } } });
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog().querySelector(".kb-export-failed")?.getAttribute("role")).toBe("alert");
    button("Export…")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("releaseConversion")).toEqual([{ type: "releaseConversion", id: first.id }]);
    expect(core.conversions.size).toBe(1);
  });

  it("opens a PDF's preview without a file, and names none when it is done", async () => {
    await open();
    await choose("kb-export-format", "pdf");
    button("Preview")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(job().input).toMatchObject({ format: "pdf" });
    expect("path" in job().input).toBe(false);
    expect(core.calls.some((c) => c.cmd === "plugin:dialog|save")).toBe(false);
    Object.assign(job().progress, { state: "done", stage: "backend.complete", path: "/tmp/kimbet-preview/preview.pdf" });
    await vi.advanceTimersByTimeAsync(150);
    expect([dialog().querySelector(".kb-export-path"), button("Show in folder"), button("Open")]).toEqual([null, undefined, undefined]);
  });

  it("cancels the running job, and releases it on closing", async () => {
    await open();
    await choose("kb-export-format", "pdf");
    button("Preview")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect("path" in job().input).toBe(false);
    button("Cancel")!.click();
    await vi.advanceTimersByTimeAsync(150);
    expect(core.requests("cancelConversion")).toHaveLength(1);
    expect(button("Cancel")).toBeUndefined();
    const id = job().id;
    button("Close")!.click();
    expect(document.querySelector(".kb-export-dialog")).toBeNull();
    await vi.advanceTimersByTimeAsync(0);
    expect(core.requests("releaseConversion")).toEqual([{ type: "releaseConversion", id }]);
  });
});

describe("the print dialog", () => {
  it("shows the stage until the panel was answered, then goes and releases its job", async () => {
    openPrintDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(job().input).toMatchObject({ format: "print", margin_mm: 20 });
    expect(document.querySelector(".kb-print-dialog .kb-export-progress")).not.toBeNull();
    Object.assign(job().progress, { stage: "backend.generating" });
    await vi.advanceTimersByTimeAsync(150);
    expect(document.querySelector(".kb-print-dialog .kb-export-progress")!.textContent).toBe(t("ui.printGenerating"));
    Object.assign(job().progress, { state: "done", stage: "backend.complete" });
    const id = job().id;
    await vi.advanceTimersByTimeAsync(150);
    expect(document.querySelector(".kb-print-dialog")).toBeNull();
    expect(core.requests("releaseConversion")).toEqual([{ type: "releaseConversion", id }]);
    expect(notices.value).toEqual([]);
  });

  it("ends at once on an error and tells it", async () => {
    openPrintDialog();
    await vi.advanceTimersByTimeAsync(0);
    Object.assign(job().progress, { state: "error", error: { code: "Localized", message: { key: "backend.cancelled" } } });
    await vi.advanceTimersByTimeAsync(150);
    expect(document.querySelector(".kb-print-dialog")).toBeNull();
    expect(notices.value.map((n) => n.body)).toEqual([{ kind: "error", error: { code: "Localized", message: { key: "backend.cancelled" } } }]);
  });
});
