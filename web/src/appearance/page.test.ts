import { describe, expect, it } from "vitest";
import { sentenceAt } from "./focus";
import { type Dressed, dressing } from "./page";

const DEFAULTS: Dressed = {
  displayZoom: 100,
  interfaceFont: "system",
  writingFont: "system",
  codeFont: "system",
  measure: 0,
  spacing: 2,
  headingRules: false,
  tableAutoWidth: true,
  focusParagraph: false,
  focusUnit: "paragraph",
  typewriter: false,
};

describe("the page's dressing", () => {
  it.each<[string, Partial<Dressed>, (d: ReturnType<typeof dressing>) => unknown, unknown]>([
    ["the zoom as a factor", { displayZoom: 150 }, (d) => d.zoom, "1.5"],
    ["no line length as no limit", {}, (d) => d.properties["--kb-measure"], "none"],
    ["a line length in characters", { measure: 60 }, (d) => d.properties["--kb-measure"], "60ch"],
    ["the spacing step's leading in the source view", { spacing: 8 }, (d) => d.properties["--kb-source-leading"], "2.3"],
    [
      "a shipped writing font first, the system's Noto behind",
      { writingFont: "noto-serif" },
      (d) => d.properties["--kb-font-writing"]?.split(", ").slice(0, 2),
      ['"Noto Serif Variable"', '"Noto Serif"'],
    ],
    ["the desktop's font for system", {}, (d) => d.properties["--kb-font-interface"]?.split(", ")[0], "system-ui"],
    ["the code font", { codeFont: "jetbrains-mono" }, (d) => d.properties["--kb-font-code"]?.split(", ")[0], '"JetBrains Mono Variable"'],
    ["focus off", {}, (d) => d.data["focus"], null],
    ["focus by sentence", { focusParagraph: true, focusUnit: "sentence" }, (d) => d.data["focus"], "sentence"],
    ["equal table columns", { tableAutoWidth: false }, (d) => d.data["tableWidth"], "equal"],
    ["heading rules", { headingRules: true }, (d) => d.data["headingRules"], "on"],
  ])("writes %s", (_name, fields, read, wanted) => {
    expect(read(dressing({ ...DEFAULTS, ...fields }))).toEqual(wanted);
  });
});

describe("the sentence focus mode lights", () => {
  const text = "One sentence here. Another one follows! A last one?";
  it.each([
    ["the first sentence at the start", 0, "One sentence here."],
    ["the sentence the caret is in", 25, "Another one follows!"],
    ["the last sentence at the very end", text.length, "A last one?"],
  ])("%s", (_name, at, lit) => {
    const [from, to] = sentenceAt(text, at, "en");
    expect(text.slice(from, to)).toBe(lit);
  });

  it("the whole text of one sentence, and nothing of an empty one", () => {
    expect(sentenceAt("no stop at all", 3)).toEqual([0, 14]);
    expect(sentenceAt("", 0)).toEqual([0, 0]);
  });
});
