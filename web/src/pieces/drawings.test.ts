import { describe, expect, it } from "vitest";
import { drawingsOf, infoLanguage, highlighted } from "./drawings";

const joined = (parts: Array<[string, string]>) => parts.map(([, text]) => text).join("");

describe("coloured code", () => {
  it.each([
    ["js", "const a = 1; // one\nlet b = 'two';"],
    ["tsx", "const x: number = <b>{1}</b>;"],
    ["css", "a { color: red; }\n/* note */"],
    ["html", '<p class="x">Hi &amp; bye</p>'],
    ["markdown", "# Title\n\n*soft*"],
    ["rust", "fn main() { let x = 1; }"],
    ["python", "def f(x):\n    return 'y'  # why"],
    ["sh", 'echo "$HOME" | wc -l'],
    ["c++", "int main() { return 0; }"],
  ])("keeps %s code whole, in stretches the page's style sheet colours", async (language, code) => {
    const drawn = (await highlighted(code, language))!;
    expect(joined(drawn.parts)).toBe(code);
    const classes = drawn.parts.map(([name]) => name).filter((name) => name !== "");
    expect(classes.length).toBeGreaterThan(0);
    for (const name of classes) expect(name).toMatch(/^tok-[A-Za-z]+( tok-[A-Za-z]+)*$/);
    // Neighbours of one class are one stretch.
    drawn.parts.forEach(([name], at) => expect(drawn.parts[at + 1]?.[0]).not.toBe(name));
  });

  it("names a comment and a keyword as such", async () => {
    expect((await highlighted("let x; // why", "js"))!.parts).toEqual(
      expect.arrayContaining([
        ["tok-keyword", "let"],
        ["tok-comment", "// why"],
      ]),
    );
  });

  it.each(["klingon", "mermaid", ""])("leaves a language it cannot read alone: %j", async (language) => {
    expect(await highlighted("fn main() {}", language)).toBeNull();
  });

  it.each([
    ["js", "js"],
    ["TypeScript {.numbered}", "typescript"],
    ["", ""],
    ["  css title=a.css", "css"],
  ])("reads the language of the info string %j as %j", (info, language) => {
    expect(infoLanguage(info)).toBe(language);
  });
});

describe("the drawings of a document", () => {
  it("colours each code block once, by the text the core reads inside quotes and lists", async () => {
    const text = [
      "```js",
      "let a = 1;",
      "```",
      "",
      "> ```css",
      "> b { c: d }",
      ">",
      ">   e",
      "> ```",
      "",
      "- ```html",
      "  <p>",
      "",
      "    x",
      "  ```",
      "",
      "```js",
      "let a = 1;",
      "```",
      "",
      "```rust",
      "fn x() {}",
      "```",
    ].join("\n");
    const { highlight } = await drawingsOf(text);
    expect(highlight.map((record) => joined(record.parts))).toEqual(["let a = 1;", "b { c: d }\n\n  e", "<p>\n\n  x", "fn x() {}"]);
  });

  it("typesets each formula once as MathML, trimmed, inline and displayed apart", async () => {
    const text = ["Inline $x^2$ and \\( x^2 \\) again.", "", "$$ x^2 $$", "", "\\[", "\\frac{1}{2}", "\\]", "", "Sum $a+b$."].join("\n");
    const { math } = await drawingsOf(text);
    expect(math.map(({ tex, display }) => [tex, display])).toEqual([
      ["x^2", false],
      ["x^2", true],
      ["\\frac{1}{2}", true],
      ["a+b", false],
    ]);
    for (const formula of math) expect(formula.html).toContain("<math");
    expect(math[1]!.html).toContain('display="block"');
  });

  it("draws a formula that does not parse as its TeX, marked, rather than failing the export", async () => {
    const { math } = await drawingsOf("Broken $\\frac{1}{$ here.");
    expect(math).toHaveLength(1);
    expect(math[0]!.html).toContain("\\frac{1}{");
  });

  it("draws nothing for a text without code or formulas", async () => {
    expect(await drawingsOf("Plain *text*, a | table |\n|---|\n| cell |\n\n[^1]\n\n[^1]: A note.")).toEqual({ highlight: [], math: [], diagrams: [] });
  });
});
