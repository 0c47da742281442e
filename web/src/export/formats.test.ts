import { describe, expect, it } from "vitest";
import { marginAccepted, suggestedPath } from "./formats";

describe("the file the save chooser suggests", () => {
  it.each([
    [{ name: "Report.md", path: "/home/w/Report.md" }, "pdf", null, "/home/w/Report.pdf"],
    [{ name: "notes.v2.markdown", path: "/home/w/notes.v2.markdown" }, "html", "/ws", "/home/w/notes.v2.html"],
    [{ name: "Top.md", path: "/Top.md" }, "png", null, "/Top.png"],
    [{ name: "Untitled.md", path: null }, "docx", "/home/w/ws/", "/home/w/ws/Untitled.docx"],
    [{ name: "Untitled.md", path: null }, "docx", null, "Untitled.docx"],
    [{ name: ".plan", path: "/home/w/.plan" }, "html", null, "/home/w/.plan.html"],
    [{ name: "보고서", path: "/문서/보고서" }, "hwpx", null, "/문서/보고서.hwpx"],
  ])("for %j as %s (workspace %j): %s", (info, extension, folder, expected) => {
    expect(suggestedPath(info, extension, folder)).toBe(expected);
  });
});

describe("a margin", () => {
  it.each([
    [4.9, false],
    [5, true],
    [20, true],
    [50, true],
    [50.1, false],
    [0, false],
    [-10, false],
    [Number.NaN, false],
    [Number.POSITIVE_INFINITY, false],
  ])("of %s mm is taken: %s", (mm, taken) => {
    expect(marginAccepted(mm)).toBe(taken);
  });
});
