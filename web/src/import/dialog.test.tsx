// @vitest-environment happy-dom
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { t } from "../i18n";
import type { Payload } from "../services/bridge";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { notices } from "../stores/notices";
import { loaded } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { DEFAULT_SETTINGS, FakeCore } from "../testing/fake-core";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { openImportDialog } from "./dialog";

// The fake core with the open chooser, which answers the file the test chose.
class ImportCore extends FakeCore {
  chosen: string | null = "/home/w/Letter.docx";
  override async invoke(cmd: string, payload: Payload): Promise<unknown> {
    const args = "args" in payload ? payload.args : {};
    if (cmd === "plugin:dialog|open") {
      this.calls.push({ cmd, args });
      return this.chosen;
    }
    return super.invoke(cmd, payload);
  }
}

let core: ImportCore;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  core = new ImportCore();
  useBridge(core);
  notices.value = [];
  docs.documents.value = new Map();
  tabs.tabs.value = [];
  loaded({ ...DEFAULT_SETTINGS, autosave: false });
});

afterEach(() => {
  document.querySelector<HTMLButtonElement>(".kb-import-cancel")?.click();
  document.body.replaceChildren();
  vi.useRealTimers();
});

const dialog = () => document.querySelector(".kb-import-dialog") as HTMLElement | null;
const job = () => [...core.conversions.values()][0]!;

async function opened(): Promise<void> {
  void openImportDialog();
  await vi.advanceTimersByTimeAsync(0);
}

describe("the import dialog", () => {
  it("asks the chooser for the formats the import reads and starts nothing when cancelled", async () => {
    core.chosen = null;
    await opened();
    const chooser = core.calls.find((call) => call.cmd === "plugin:dialog|open")!;
    expect((chooser.args as { options: { filters: { extensions: string[] }[] } }).options.filters[0]!.extensions).toEqual(["html", "htm", "docx", "pdf"]);
    expect(dialog()).toBeNull();
    expect(core.conversions.size).toBe(0);
  });

  it("shows the stage, then the warnings and the Markdown, and opens the edited text in a new tab", async () => {
    await opened();
    // The interface's word for a picture goes with it, for the pictures the file holds.
    expect(job().input).toEqual({ kind: "import", path: "/home/w/Letter.docx", picture: "Picture" });
    job().progress.stage = "backend.converting";
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog()!.querySelector('[role="status"]')!.textContent).toContain(t("backend.converting"));
    expect(dialog()!.querySelector(".kb-import-accept")).toBeNull();

    Object.assign(job().progress, {
      state: "done",
      stage: "backend.complete",
      markdown: "# Letter\n\nDear reader,\n",
      warnings: [{ key: "backend.wordRevisions" }],
    });
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog()!.querySelector(".kb-import-warnings")!.textContent).toBe(t("backend.wordRevisions"));
    // The editor is built once the dialog has drawn the text's place.
    await new Promise((drawn) => requestAnimationFrame(drawn));
    await vi.advanceTimersByTimeAsync(0);
    const editor = EditorView.findFromDOM(dialog()!.querySelector(".kb-import-text .cm-editor") as HTMLElement)!;
    expect(editor.state.doc.toString()).toBe("# Letter\n\nDear reader,\n");
    expect(document.activeElement).toBe(editor.contentDOM);
    // This document tells of a selection change at once, inside the focused editor's update.
    editor.contentDOM.blur();
    const at = "# Letter\n\nDear ".length;
    editor.dispatch({ changes: { from: at, to: at + "reader".length, insert: "writer" }, userEvent: "input.type" });
    dialog()!.querySelector<HTMLButtonElement>(".kb-import-accept")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(dialog()).toBeNull();
    expect(core.calls.filter((call) => call.request?.type === "acceptImport")[0]!.request).toMatchObject({ markdown: "# Letter\n\nDear writer,\n" });
    expect(tabs.tabs.value).toHaveLength(1);
    const doc = docs.get(tabs.tabs.value[0]!.documentId as string)!;
    expect(doc.info.value.path).toBeNull();
    expect(core.conversions.size).toBe(0);
  });

  it("releases the job when cancelled while it runs, and tells a failure", async () => {
    await opened();
    const id = job().id;
    await vi.advanceTimersByTimeAsync(150);
    dialog()!.querySelector<HTMLButtonElement>(".kb-import-cancel")!.click();
    await vi.advanceTimersByTimeAsync(0);
    expect(dialog()).toBeNull();
    expect(core.conversions.has(id)).toBe(false);

    await opened();
    Object.assign(job().progress, { state: "error", error: { code: "Localized", message: { key: "backend.pdfEmpty" } } });
    await vi.advanceTimersByTimeAsync(150);
    expect(dialog()!.querySelector('[role="alert"]')!.textContent).toBe(t("backend.pdfEmpty"));
    expect(dialog()!.querySelector(".kb-import-accept")).toBeNull();
  });
});
