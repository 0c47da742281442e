import { describe, expect, it } from "vitest";
import type { Settings } from "../services/requests.gen";
import { useBridge } from "../services/bridge";
import * as docs from "../stores/documents";
import { loaded, settings } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, settle } from "../testing/fake-core";
import type { PageLook } from "../pieces/pieces";
import { exportInput, ExportSession, matchingFirst, printInput, verticalAllowed, type Choices } from "./store";

const TEXT = ["# Title", "", "```js", "let a = 1;", "```", "", "Euler: $e^{i\\pi}+1=0$."].join("\n");
const LOOK: PageLook = {
  lang: "ja",
  alerts: { note: "Note" },
  notes: "Notes",
  palette: { ink: "#111111" },
  spacing: 3,
  headingRules: true,
  invertedMarks: false,
};
const CHOICES: Choices = {
  format: "html",
  template: "jp-report",
  marginMm: 12.5,
  letter: true,
  pageNumbers: true,
  breakBeforeH1: true,
  bookmarks: false,
  vertical: true,
};

describe("the export input", () => {
  it.each([
    ["html", true, false, true],
    ["pdf", true, false, true],
    ["png", true, false, false],
    ["docx", false, true, false],
    ["hwpx", false, true, false],
  ] as const)("for %s: the page's drawings %s, a template %s, vertical lines %s", async (format, drawn, template, vertical) => {
    const input = await exportInput("doc-1", 7, TEXT, { ...CHOICES, format }, `/out/a.${format}`, LOOK);
    expect(input).toMatchObject({ kind: "export", id: "doc-1", revision: 7, path: `/out/a.${format}`, format, vertical });
    expect(input.highlight!.length > 0).toBe(drawn);
    expect(input.math!.map((formula) => formula.tex)).toEqual(drawn ? ["e^{i\\pi}+1=0"] : []);
    expect(input.math_style !== "").toBe(drawn);
    expect("template" in input ? input.template : null).toBe(template ? "jp-report" : null);
    // The page choices go with every format; the core checks the margin for each.
    expect(input).toMatchObject({ margin_mm: 12.5, letter: true, pageNumbers: true, breakBeforeH1: true, bookmarks: false });
    expect(input).toMatchObject({
      lang: "ja",
      alerts: { note: "Note" },
      notes: "Notes",
      palette: { ink: "#111111" },
      spacing: 3,
      headingRules: true,
      invertedMarks: false,
    });
  });

  it("has no path for a preview, and no style for formulas it has none of", async () => {
    const input = await exportInput("doc-1", 0, "Plain.", { ...CHOICES, format: "pdf" }, null, LOOK);
    expect("path" in input).toBe(false);
    expect([input.math, input.math_style, input.highlight]).toEqual([[], "", []]);
  });

  it("prints with the page's drawings, a 20 mm margin and no palette", async () => {
    const input = await printInput("doc-1", 4, TEXT, LOOK);
    expect(input).toMatchObject({ format: "print", revision: 4, margin_mm: 20, lang: "ja", notes: "Notes" });
    expect(["path" in input, "palette" in input, "template" in input]).toEqual([false, false, false]);
    expect(input.math).toHaveLength(1);
  });

  it("leaves the settings' defaults to the core when no record was read", async () => {
    const input = await exportInput("doc-1", 0, "", CHOICES, "/a.html", { lang: "en", alerts: {}, notes: "Notes", palette: {} });
    expect(["spacing" in input, "headingRules" in input, "invertedMarks" in input]).toEqual([false, false, false]);
  });
});

describe("the templates offered", () => {
  const listed = [
    { id: "br", lang: "pt-BR" },
    { id: "cn", lang: "zh-CN" },
    { id: "kr", lang: "ko" },
    { id: "tw", lang: "zh-TW" },
    { id: "kr-2", lang: "ko-KR" },
    { id: "hk", lang: "zh-Hant-HK" },
  ].map((template) => ({ ...template, name: template.id, standard: "" }));

  it.each([
    ["ko", ["kr", "kr-2", "br", "cn", "tw", "hk"]],
    ["KO-kr", ["kr", "kr-2", "br", "cn", "tw", "hk"]],
    ["pt", ["br", "cn", "kr", "tw", "kr-2", "hk"]],
    ["zh", ["cn", "br", "kr", "tw", "kr-2", "hk"]],
    ["zh-SG", ["cn", "br", "kr", "tw", "kr-2", "hk"]],
    ["zh-hant", ["tw", "hk", "br", "cn", "kr", "kr-2"]],
    ["zh-MO", ["tw", "hk", "br", "cn", "kr", "kr-2"]],
    ["en", ["br", "cn", "kr", "tw", "kr-2", "hk"]],
  ])("for a document in %s: those of its language first, then the rest, each in the list's order", (lang, order) => {
    expect(matchingFirst(listed, lang).map((template) => template.id)).toEqual(order);
  });
});

describe("vertical lines", () => {
  it.each([
    ["ja", true],
    ["zh-TW", true],
    ["en", false],
    ["ar", false],
  ])("are offered for %s: %s", (lang, allowed) => {
    expect(verticalAllowed(lang)).toBe(allowed);
  });
});

describe("an export session", () => {
  it("remembers the template and vertical lines for the document's language, and starts from them", async () => {
    const core = new FakeCore();
    useBridge(core);
    loaded({ ...DEFAULT_SETTINGS, exportTemplates: { ko: "kr-gov" } } as Settings);
    core.disk.set("/w/보고서.md", "안녕");
    const doc = (await docs.open("/w/보고서.md"))!;
    doc.info.value = { ...doc.info.value, language: "ja" };
    const session = new ExportSession(doc);
    expect(session.choices.value).toMatchObject({ format: "html", template: "default", vertical: false, marginMm: 20, bookmarks: true });
    session.choose({ template: "jp-report" });
    session.choose({ vertical: true });
    session.choose({ format: "pdf" });
    await settle();
    expect(settings.value?.exportTemplates).toEqual({ ko: "kr-gov", ja: "jp-report" });
    expect(settings.value?.exportVertical).toEqual({ ja: true });
    expect(core.requests("configure")).toHaveLength(2);
    expect(new ExportSession(doc).choices.value).toMatchObject({ template: "jp-report", vertical: true });
  });
});
