// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import type { Theme } from "../services/replies";
import { FakeCore } from "../testing/fake-core";
import { applyTheme } from "./index";
import { darkOf, installThemes, refreshThemes, themeStyle, userThemes } from "./user";

const theme = (id: string, fields: Partial<Theme> = {}): Theme => ({
  id,
  name: id,
  dark: false,
  tokens: {},
  fonts: { interface: "", writing: "", code: "" },
  faces: [],
  css: "",
  problem: null,
  ...fields,
});

let core: FakeCore;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  document.head.innerHTML = `<link rel="stylesheet" nonce="n0nce">`;
  delete document.body.dataset["theme"];
});

const styles = () => [...document.head.querySelectorAll<HTMLStyleElement>("style")];

describe("user themes", () => {
  it("leave out every built-in id", async () => {
    core.themes = ["kimbet", "violet", "paper", "mine", "sky", "night", "violet-night", "Paper"].map((id) => theme(id));
    await refreshThemes();
    expect(userThemes.value.map((t) => t.id)).toEqual(["mine", "Paper"]);
  });

  it("become a rule under the theme's id, then the sheet as the core cleaned it", () => {
    const style = themeStyle(
      theme("ink", {
        dark: true,
        tokens: { "kb-bg": "#101010", "kb-text": "rgb(1, 2, 3)" },
        fonts: { interface: "", writing: "'Noto Serif', serif", code: "" },
        css: "[data-theme='ink'] .ProseMirror h1 {\n  color: #fff;\n}\n",
      }),
    );
    expect(style).toBe(
      `[data-theme="ink"] {\n  color-scheme: dark;\n  --kb-bg: #101010;\n  --kb-text: rgb(1, 2, 3);\n  --kb-font-writing: 'Noto Serif', serif;\n}\n` +
        "[data-theme='ink'] .ProseMirror h1 {\n  color: #fff;\n}\n",
    );
  });

  it("each get a style element with the page's nonce, changed and removed with the list", () => {
    installThemes([theme("one", { css: "a{}" }), theme("two")]);
    expect(styles().map((s) => [s.dataset["userTheme"], s.getAttribute("nonce")])).toEqual([
      ["one", "n0nce"],
      ["two", "n0nce"],
    ]);
    const first = styles()[0];
    installThemes([theme("one", { css: "b{}" })]);
    expect(styles()).toEqual([first]);
    expect(first?.textContent).toContain("b{}");
  });

  it("switch live: the body takes the id, the page the built-in base of its appearance", async () => {
    core.themes = [theme("ink", { dark: true }), theme("sand")];
    await refreshThemes();
    const cases: Array<[string, string, string | undefined]> = [
      ["ink", "night", "ink"],
      ["sand", "paper", "sand"],
      ["night", "night", undefined],
    ];
    for (const [chosen, base, body] of cases) {
      applyTheme({ theme: chosen, themeLight: "paper", themeDark: "night" }, darkOf);
      expect([document.documentElement.dataset["theme"], document.body.dataset["theme"]]).toEqual([base, body]);
    }
  });
});
