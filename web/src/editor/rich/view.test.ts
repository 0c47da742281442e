// @vitest-environment happy-dom
// The writing view in a document: pictures, task boxes and the link bar as the writer meets them.
import { Text, type ChangeSet } from "@codemirror/state";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Picture } from "./pictures";

// The page is a standards-mode document, as the formula renderer checks when it loads.
vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { WritingView } from "./view";

let views: WritingView[] = [];

afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
  document.body.replaceChildren();
});

function mount(text: string, pictures: Record<string, Picture> = {}) {
  const parent = document.createElement("div");
  document.body.append(parent);
  const changes: ChangeSet[] = [];
  const opened: string[] = [];
  const view = new WritingView(parent, {
    text,
    readOnly: false,
    label: "Writing",
    onChange: (change) => changes.push(change),
    pictures: {
      watch: (src, show) => {
        const picture = pictures[src];
        if (picture) show(picture);
        return () => {};
      },
      errorText: (error) => `missing: ${String(error)}`,
    },
    texts: { address: "Link address", open: "Open link", alerts: { note: "Remarque" }, toc: "Contents" },
    openLink: (url) => opened.push(url),
  });
  views.push(view);
  const after = () => changes.reduce((doc, change) => change.apply(doc), Text.of(text.split("\n"))).toString();
  return { parent, after, opened };
}

describe("the writing view", () => {
  it("shows an image's picture, or its link and why it is missing", () => {
    const { parent } = mount("![a cat](cat.png) and ![gone](gone.png)", {
      "cat.png": { url: "data:image/png;base64,AAAA" },
      "gone.png": { error: "no file" },
    });
    const [cat, gone] = [...parent.querySelectorAll(".kb-image")];
    expect(cat?.querySelector("img")?.getAttribute("src")).toBe("data:image/png;base64,AAAA");
    expect(cat?.getAttribute("aria-label")).toBe("a cat");
    expect(gone?.classList.contains("kb-image-missing")).toBe(true);
    expect(gone?.textContent).toBe("gone.pngmissing: no file");
  });

  it("toggles a task box with a click, as an edit of its mark", () => {
    const { parent, after } = mount("- [ ] pears\n- [x] figs");
    const boxes = [...parent.querySelectorAll<HTMLInputElement>("input.kb-task")];
    expect(boxes.map((box) => box.checked)).toEqual([false, true]);
    boxes[1]!.click();
    expect(after()).toBe("- [ ] pears\n- [ ] figs");
  });

  it("renders a table's head and body cells with their alignment", () => {
    const { parent } = mount("| a | b |\n|---|--:|\n| 1 | 2 |");
    expect([...parent.querySelectorAll("th, td")].map((cell) => `${cell.tagName}:${cell.textContent}:${(cell as HTMLElement).style.textAlign}`)).toEqual([
      "TH:a:", "TH:b:right", "TD:1:", "TD:2:right",
    ]);
  });

  it("shows the link bar with the cursor in a link, and opens the link from it", () => {
    const { parent, opened } = mount("[docs](https://example.org) after");
    const bar = parent.querySelector<HTMLElement>(".kb-link-bar")!;
    expect(bar.hidden).toBe(false);
    expect(bar.querySelector("input")?.value).toBe("https://example.org");
    bar.querySelector("button")!.click();
    expect(opened).toEqual(["https://example.org"]);
  });

  it("draws formulas, alerts with their title, numbered footnotes and the table of contents", () => {
    const { parent } = mount("[toc]\n\n# One\n\n## Two\n\n> [!NOTE]\n> Said $x^2$[^n].\n\n[^n]: The note.");
    expect(parent.querySelector(".kb-math .katex")).not.toBeNull();
    expect(parent.querySelector(".markdown-alert-note .markdown-alert-title")?.textContent).toBe("Remarque");
    expect(parent.querySelector(".markdown-alert-note svg path")?.getAttribute("d")).toMatch(/^M8 1.75a6.25/);
    expect(parent.querySelector("sup.kb-footnote-ref")?.getAttribute("data-number")).toBe("1");
    expect(parent.querySelector(".kb-footnote")?.getAttribute("data-number")).toBe("1");
    expect([...parent.querySelectorAll("nav.kb-toc a")].map((a) => a.textContent)).toEqual(["One", "Two"]);
  });

  it.each([
    ["a word inside a paragraph", "# Title\n\nThe cat sat.", 12, 15, { from: 13, to: 16 }],
    ["emphasised words, inside their marks", "Some **bold** word", 6, 10, { from: 7, to: 11 }],
    ["a text that occurs twice in its block, as the whole block", "a a", 3, 4, { from: 0, to: 3 }],
    ["a selection across blocks, as the blocks it touches", "# Title\n\nThe cat sat.", 2, 12, { from: 0, to: 21 }],
  ])("gives the source offsets of %s", (_case, text, from, to, expected) => {
    mount(text);
    expect(views[0]?.sourceRange(from, to)).toEqual(expected);
  });
});
