// @vitest-environment happy-dom
// The writing view in a document: pictures, task boxes, the link bar and the typesetting as the writer meets them.
import { ChangeSet, Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { keymap } from "prosemirror-keymap";
import { AllSelection, Plugin, Selection, TextSelection, type Transaction } from "prosemirror-state";
import { afterEach, describe, expect, it, vi } from "vitest";
import { writingImages } from "../../images/writing";
import { hyphenator } from "../../typography/hyphenation";
import type { Picture } from "../../stores/images";
import { UndoHistory } from "../undo";
import { blockStart, eachBlock } from "./chunks";
import { schema } from "./schema";

// The page is a standards-mode document, as the formula renderer checks when it loads.
vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { type WritingOptions, WritingView } from "./view";

let views: WritingView[] = [];

afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
  document.body.replaceChildren();
});

// The view's options, its changes kept in `changes` and in an undo history its undo keys
// step, as the document's would, the view `shown.view` showing each step.
interface Shown {
  view?: WritingView;
  history?: UndoHistory;
}

function options(
  text: string,
  pictures: Record<string, Picture>,
  language: string | undefined,
  changes: ChangeSet[],
  opened: string[],
  shown: Shown = {},
): WritingOptions {
  const history = (shown.history = new UndoHistory(Text.of(text.split("\n"))));
  return {
    text,
    readOnly: false,
    label: "Writing",
    onChange: (change) => {
      history.record(change);
      changes.push(change);
    },
    onUndo: (again) => {
      const change = again ? history.redo() : history.undo();
      if (!change) return false;
      changes.push(change);
      shown.view?.apply(change, true);
      return true;
    },
    plugins: [
      writingImages({
        watch: (src, show) => {
          const picture = pictures[src];
          if (picture) show(picture);
          return () => {};
        },
        errorText: (error) => `missing: ${String(error)}`,
      }),
    ],
    texts: {
      address: "Link address",
      open: "Open link",
      alerts: { note: "Remarque" },
      toc: "Contents",
      task: "Done",
      code: { language: "Code language", plain: "Plain text" },
    },
    openLink: (url) => opened.push(url),
    language,
  };
}

const HYPHENATED = { hyphenate: true, invertedMarks: true };

// Ctrl+Z in the editor `dom`.
const pressUndo = (dom: HTMLElement) => dom.dispatchEvent(new KeyboardEvent("keydown", { key: "z", ctrlKey: true, bubbles: true, cancelable: true }));

function mount(text: string, pictures: Record<string, Picture> = {}, language?: string) {
  const parent = document.createElement("div");
  document.body.append(parent);
  const changes: ChangeSet[] = [];
  const opened: string[] = [];
  const shown: Shown = {};
  const view = (shown.view = new WritingView(parent, options(text, pictures, language, changes, opened, shown)));
  views.push(view);
  const after = () => changes.reduce((doc, change) => change.apply(doc), Text.of(text.split("\n"))).toString();
  return { view, parent, after, opened };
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

  it("names each task box and toggles it with a click, as an edit of its mark", () => {
    const { parent, after } = mount("- [ ] pears\n- [x] figs");
    const boxes = [...parent.querySelectorAll<HTMLInputElement>("input.kb-task")];
    expect(boxes.map((box) => [box.checked, box.getAttribute("aria-label")])).toEqual([
      [false, "Done"],
      [true, "Done"],
    ]);
    boxes[1]!.click();
    expect(after()).toBe("- [ ] pears\n- [ ] figs");
  });

  it("renders a table's head and body cells with their alignment", () => {
    const { parent } = mount("| a | b |\n|---|--:|\n| 1 | 2 |");
    expect([...parent.querySelectorAll("th, td")].map((cell) => `${cell.tagName}:${cell.textContent}:${(cell as HTMLElement).style.textAlign}`)).toEqual([
      "TH:a:",
      "TH:b:right",
      "TD:1:",
      "TD:2:right",
    ]);
  });

  it("gives each block of text its own direction, and code and the whole view their language's", () => {
    const { parent } = mount("# مرحبا\n\nText\n\n| שלום |\n|---|\n\n```\nx = 1\n```", {}, "ar");
    const dirs = [...parent.querySelectorAll(".ProseMirror, h1, p, th, pre")].map((element) => `${element.tagName}:${element.getAttribute("dir")}`);
    expect(dirs).toEqual(["DIV:rtl", "H1:auto", "P:auto", "TH:auto", "PRE:ltr"]);
  });

  it.each([
    ["ar", "rtl"],
    ["he-IL", "rtl"],
    ["ur", "rtl"],
    ["fa", "rtl"],
    ["az-Arab", "rtl"],
    ["az", "ltr"],
    ["en", "ltr"],
    ["zh-Hant", "ltr"],
  ])("sets the view's direction for the language %s: %s", (language, direction) => {
    const { parent } = mount("Text", {}, language);
    expect(parent.querySelector(".ProseMirror")?.getAttribute("dir")).toBe(direction);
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

  // Each edit goes in at the end of the first paragraph; then the writer stops typing.
  const typed = (tr: Transaction, at: number) => tr.insertText(" grown", at);
  const referred = (tr: Transaction, at: number) => tr.insert(at, schema.node("footnote_ref", { source: "[^m]", label: "m" }));
  it.each([
    ["typed text leaves the numbers as they were", "Plain.\n\nSaid[^n].\n\n[^n]: The note.", typed, ["1"], []],
    ["a reference put in front renumbers the notes", "Plain.\n\nSaid[^n].\n\n[^m]: First.\n\n[^n]: The note.", referred, ["1", "2"], []],
    ["typed text above a heading keeps the contents leading to it", "[toc]\n\nPlain.\n\n# One", typed, [], ["One"]],
  ])("after an edit, %s", (_case, text, edit, numbers, headings) => {
    vi.useFakeTimers();
    try {
      const { view, parent } = mount(text);
      const pm = view.view;
      let end = 0;
      eachBlock(pm.state.doc, (block, pos) => {
        if (end === 0 && block.type.name === "paragraph") end = pos + block.nodeSize - 1;
      });
      const tr = pm.state.tr;
      edit(tr, end);
      pm.dispatch(tr);
      vi.advanceTimersByTime(1000);
      expect([...parent.querySelectorAll("sup.kb-footnote-ref")].map((ref) => ref.getAttribute("data-number"))).toEqual(numbers);
      const reached = [...parent.querySelectorAll<HTMLElement>("nav.kb-toc a")].map((link) => {
        link.click();
        return pm.state.selection.$from.parent.textContent;
      });
      expect(reached).toEqual(headings);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["a list item", "- item\n", "- item grown\n"],
    ["a paragraph", "Body\n", "Body grown\n"],
    ["a heading", "# Head\n", "# Head grown\n"],
    ["a quote", "> Said\n", "> Said grown\n"],
    ["a code fence", "```\ncode\n```\n", "```\ncode grown\n```\n"],
    ["a list item without a final line end", "- item", "- item grown"],
  ])("typed at the end of a file of one block, %s keeps the file's final line end as it was", (_case, text, expected) => {
    const { view, after } = mount(text);
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(Selection.atEnd(pm.state.doc)));
    for (const key of " grown") pm.dispatch(pm.state.tr.insertText(key));
    expect(after()).toBe(expected);
  });

  it.each([
    ["a word inside a paragraph", "# Title\n\nThe cat sat.", 13, 16, { from: 13, to: 16 }],
    ["emphasised words, inside their marks", "Some **bold** word", 7, 11, { from: 7, to: 11 }],
    ["a text that occurs twice in its block, as the whole block", "a a", 4, 5, { from: 0, to: 3 }],
    ["a selection across blocks, as the blocks it touches", "# Title\n\nThe cat sat.", 3, 13, { from: 0, to: 21 }],
  ])("gives the source offsets of %s", (_case, text, from, to, expected) => {
    mount(text);
    expect(views[0]?.sourceRange(from, to)).toEqual(expected);
  });
});

describe("the features' plugins in the writing view", () => {
  it.each([
    ["takes the key", true, "Helloworld"],
    ["leaves it to the view", false, "Hello\n\nworld"],
  ])("meet Enter at their places among the view's own: a feature key that %s", (_name, takes, written) => {
    const parent = document.body.appendChild(document.createElement("div"));
    const changes: ChangeSet[] = [];
    const met: string[] = [];
    const view = new WritingView(parent, {
      ...options("Helloworld", {}, undefined, changes, []),
      keys: [keymap({ Enter: () => (met.push("key"), takes) })],
      plugins: [new Plugin({ props: { handleKeyDown: () => (met.push("plugin"), false) } })],
    });
    views.push(view);
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(TextSelection.create(pm.state.doc, view.positionOf(0) + 5)));
    pm.dom.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    // The other plugins come after the view's keys: Enter never reaches them.
    expect(met).toEqual(["key"]);
    expect(changes.reduce((doc, change) => change.apply(doc), Text.of(["Helloworld"])).toString()).toBe(written);
  });
});

describe("the writing view over chunks", () => {
  const text = Array.from({ length: 70 }, (_, index) => `b${index}`).join("\n\n");

  it("draws its blocks in chunks, the root holding the chunks alone", () => {
    const root = mount(text).parent.querySelector(".ProseMirror")!;
    expect(Array.from(root.children, (chunk) => `${chunk.className}:${chunk.childElementCount}`)).toEqual(["kb-chunk:35", "kb-chunk:35"]);
  });

  it("finds a block of a later chunk from its source, and its source from it", () => {
    const { view } = mount(text);
    const offset = text.indexOf("b50");
    const pos = view.positionOf(offset + 1);
    expect(view.view.state.doc.resolve(pos).parent.textContent).toBe("b50");
    expect(view.sourceRange(pos, pos + 3)).toEqual({ from: offset, to: offset + 3 });
  });

  it.each([
    ["the end of a chunk", (doc: Node) => blockStart(doc, 34) + 4, "b34", "b34X\n\nY"],
    ["the start of the next", (doc: Node) => blockStart(doc, 35) + 1, "b35", "X\n\nYb35"],
  ])("takes pasted paragraphs in at %s", (_where, pos, block, pasted) => {
    const { view, after } = mount(text);
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(TextSelection.create(pm.state.doc, pos(pm.state.doc))));
    pm.pasteText("X\n\nY");
    expect(after()).toBe(text.replace(block, pasted));
  });
});

// The text a reader sees in each block: the hidden typed characters left out.
function shown(parent: HTMLElement): string[] {
  const blocks = parent.querySelectorAll(".ProseMirror > .kb-chunk > *");
  return Array.from(blocks, (block) => {
    const copy = block.cloneNode(true) as HTMLElement;
    for (const hidden of copy.querySelectorAll(".kb-typeset-typed, .kb-code-language")) hidden.remove();
    return copy.textContent ?? "";
  });
}

// Waits for the language's pattern set, which the view awaited first, so it has been set again.
const settled = async (language: string) => void (await hyphenator(language));

describe("the writing view's typesetting", () => {
  it.each([
    ["en", '"Quoted" -- it\'s so...', "“Quoted” – it’s so…"],
    ["de", '"Wort" z. B. 10-20', "„Wort“ z.\u202fB. 10–20"],
    ["fr", '"mot" : oui!', "«\u202Fmot\u202F»\u00A0: oui\u202F!"],
    ["ja", "ひらがなEnglish", "ひらがな\u2005English"],
    ["ja", '"引用"...', '"引用"...'],
    ["", '"as typed" -- ...', '"as typed" -- ...'],
  ])("[%s] shows %j as %j", async (language, text, expected) => {
    const { parent, after } = mount(text, {}, language);
    await settled(language);
    expect(shown(parent)).toEqual([expected]);
    expect(after()).toBe(text);
  });

  it("leaves code spans, code blocks and link addresses as typed", () => {
    const text = 'a `"b" -- c` d\n\n```\n"x" -- y\n```\n\nsee www.ex-ample.org/a--b "now"';
    const { parent } = mount(text, {}, "en");
    expect(shown(parent)).toEqual(['a "b" -- c d', '"x" -- y', "see www.ex-ample.org/a--b “now”"]);
  });

  it("puts soft hyphens in paragraphs once the set has loaded and the writer has them on, never in headings", async () => {
    const { view, parent } = mount("# hyphenation typesetting\n\nhyphenation typesetting", {}, "en-US");
    await settled("en-US");
    expect(shown(parent)).toEqual(["hyphenation typesetting", "hyphenation typesetting"]);
    view.setTypeChoices(HYPHENATED);
    expect(shown(parent)).toEqual(["hyphenation typesetting", "hy\u00ADphen\u00ADation typesetting"]);
    view.setTypeChoices({ ...HYPHENATED, hyphenate: false });
    expect(shown(parent)).toEqual(["hyphenation typesetting", "hyphenation typesetting"]);
  });

  it("adds Spanish's opening marks while the writer has them on", () => {
    const { view, parent } = mount("Qué pasa? Ya voy!", {}, "es");
    expect(shown(parent)).toEqual(["¿Qué pasa? ¡Ya voy!"]);
    view.setTypeChoices({ hyphenate: false, invertedMarks: false });
    expect(shown(parent)).toEqual(["Qué pasa? Ya voy!"]);
  });

  it("made with its patterns loaded first, shows soft hyphens at once and sets its text no second time", async () => {
    const parent = document.createElement("div");
    document.body.append(parent);
    const view = await WritingView.create(parent, { ...options("hyphenation typesetting", {}, "en-US", [], []), typeChoices: HYPHENATED });
    views.push(view);
    expect(shown(parent)).toEqual(["hy\u00ADphen\u00ADation typesetting"]);
    const state = view.view.state;
    await settled("en-US");
    expect(view.view.state).toBe(state);
  });

  it("made from a long text, builds it in steps the page goes on answering between, and stops once no longer wanted", async () => {
    const text = Array.from({ length: 20_000 }, (_, index) => `Paragraph ${index} of a long text.`).join("\n\n");
    const made = async (signal?: AbortSignal) => {
      const parent = document.createElement("div");
      document.body.append(parent);
      return WritingView.create(parent, { ...options(text, {}, undefined, [], []), signal });
    };
    // Begun from a timer's task, where the page was once found answering nothing until the
    // whole document was built.
    await new Promise((resolve) => setTimeout(resolve));
    let answered = false;
    setTimeout(() => (answered = true));
    const view = await made();
    views.push(view);
    await view.whole;
    expect(answered).toBe(true);
    expect(view.view.state.doc.lastChild!.lastChild!.textContent).toBe("Paragraph 19999 of a long text.");
    const unwanted = new AbortController();
    const stopped = made(unwanted.signal);
    unwanted.abort(new Error("gone"));
    await expect(stopped).rejects.toThrow("gone");
  });

  it("marks each character of a Japanese emphasis, and none of an English one", () => {
    const marked = (parent: HTMLElement) =>
      Array.from(parent.querySelectorAll(".kb-emph"), (e) => `${e.getAttribute("data-mark")}:${e.getAttribute("data-char")}`);
    expect(marked(mount("*漢字とABC*", {}, "ja").parent)).toEqual(["sesame:漢", "sesame:字", "sesame:と"]);
    expect(marked(mount("*漢字*", {}, "en").parent)).toEqual([]);
  });

  it("sets a block again as the writer types, and the document keeps the typed marks", () => {
    const { view, parent, after } = mount("say", {}, "en");
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(TextSelection.create(pm.state.doc, 2)).insertText('"'));
    pm.dispatch(pm.state.tr.insertText('"', pm.state.doc.content.size - 2));
    expect(shown(parent)).toEqual(["“say”"]);
    expect(after()).toBe('"say"');
  });

  it("raises French ordinals and draws Japanese ruby over its base, the markup hidden", () => {
    const french = mount("le 1er mai, n° 5 et 1e*r*", {}, "fr").parent;
    expect(Array.from(french.querySelectorAll(".kb-sup"), (e) => e.textContent)).toEqual(["er", "o"]);
    expect(shown(french)).toEqual(["le 1er mai, no 5 et 1er"]);
    const japanese = mount("漢字《かんじ》と{親文字|おや|も|じ}", {}, "ja").parent;
    expect(Array.from(japanese.querySelectorAll(".kb-ruby"), (e) => `${e.textContent}:${e.getAttribute("data-reading")}`)).toEqual([
      "漢字:かんじ",
      "親:おや",
      "文:も",
      "字:じ",
    ]);
    expect(shown(japanese)).toEqual(["漢字と親文字"]);
  });

  it("scopes the language's sheet to its view and sets only the spacing for a malformed tag", () => {
    const { parent } = mount("text", {}, 'ja"]{}');
    expect(parent.querySelector(".ProseMirror")!.hasAttribute("lang")).toBe(false);
    const plain = parent.querySelector("style")!.textContent;
    expect(plain).not.toContain("lang");
    expect(plain).toContain(".ProseMirror{line-height:1.6}");
    const japanese = mount("text", {}, "ja").parent;
    expect(japanese.querySelector(".ProseMirror")!.getAttribute("lang")).toBe("ja");
    expect(japanese.querySelector("style")!.textContent).toContain('.ProseMirror[lang="ja"] em{font-style:normal}');
  });
});

// An observer of the chunks' elements that reports what a test says is near the view's box.
class SeenChunks {
  static last: SeenChunks | null = null;
  private readonly targets = new Set<Element>();

  constructor(private readonly report: (entries: IntersectionObserverEntry[]) => void) {
    SeenChunks.last = this;
  }

  observe(target: Element) {
    this.targets.add(target);
  }

  unobserve(target: Element) {
    this.targets.delete(target);
  }

  disconnect() {
    this.targets.clear();
  }

  /** Reports the chunks of `root` at `indexes` near the box, each 500 px high, and the others away from it. */
  see(root: Element, indexes: readonly number[]) {
    const chunks = Array.from(root.children);
    const entries = chunks
      .filter((chunk) => this.targets.has(chunk))
      .map((chunk) => ({ target: chunk, isIntersecting: indexes.includes(chunks.indexOf(chunk)), boundingClientRect: { height: 500 } }));
    this.report(entries as unknown as IntersectionObserverEntry[]);
  }
}

describe("a long document's chunks out of sight", () => {
  // Ten chunks of 64 paragraphs "b0" to "b639"; "b500" stands in the eighth, quoted.
  const text = Array.from({ length: 640 }, (_, index) => (index === 500 ? '"b500"' : `b${index}`)).join("\n\n");
  const drawn = (root: Element) => Array.from(root.children).flatMap((chunk, index) => (chunk.hasAttribute("aria-hidden") ? [] : [index]));

  function mountLong() {
    vi.stubGlobal("IntersectionObserver", SeenChunks);
    const mounted = mount(text, {}, "en");
    return { ...mounted, root: mounted.parent.querySelector(".ProseMirror")!, seen: SeenChunks.last! };
  }

  afterEach(() => void vi.unstubAllGlobals());

  it("draws the first chunks and boxes the others, empty, while the document keeps every block", () => {
    const { view, root, parent, after } = mountLong();
    expect(drawn(root)).toEqual([0, 1, 2]);
    const boxes = Array.from(root.children).slice(3);
    expect(boxes.every((box) => box.childElementCount === 0 && box.getAttribute("contenteditable") === "false")).toBe(true);
    expect(boxes.every((box) => parseInt((box as HTMLElement).style.height) > 0)).toBe(true);
    expect(shown(parent)).toHaveLength(192);
    const pm = view.view;
    pm.dispatch(pm.state.tr.insertText("X", blockStart(pm.state.doc, 1) + 1));
    expect(after()).toBe(text.replace("b1\n", "Xb1\n"));
    expect(pm.state.doc.textContent).toContain("b639");
  });

  it("draws the chunks seen near the box and those at the selection, a chunk boxed again at its measured height", () => {
    const { root, seen } = mountLong();
    seen.see(root, [5, 6]);
    expect(drawn(root)).toEqual([0, 1, 5, 6]);
    seen.see(root, [6]);
    expect(drawn(root)).toEqual([0, 1, 6]);
    expect((root.children[5] as HTMLElement).style.height).toBe("500px");
  });

  it("draws and sets a chunk the selection moves to, and takes the caret to either end of the document", () => {
    const { view, root, parent } = mountLong();
    const pm = view.view;
    expect(shown(parent)).not.toContain("“b500”");
    pm.dispatch(pm.state.tr.setSelection(TextSelection.create(pm.state.doc, view.positionOf(text.indexOf("b500")) + 1)));
    // Before the observer has reported, the first chunks stay drawn.
    expect(drawn(root)).toEqual([0, 1, 2, 6, 7, 8]);
    expect(shown(parent)).toContain("“b500”");
    const press = (key: string) => pm.dom.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
    press("End");
    expect(pm.state.selection.head).toBe(pm.state.doc.content.size - 2);
    expect(drawn(root)).toEqual([0, 1, 2, 8, 9]);
    press("Home");
    expect(pm.state.selection.head).toBe(2);
    expect(drawn(root)).toEqual([0, 1, 2]);
  });

  it("deletes everything selected across boxed chunks, and undoes it back to every block", () => {
    const { view, root, after } = mountLong();
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(new AllSelection(pm.state.doc)));
    pm.dispatch(pm.state.tr.deleteSelection());
    expect(after()).toBe("");
    expect(drawn(root)).toEqual([0]);
    pressUndo(pm.dom);
    expect(after()).toBe(text);
    expect(root.children).toHaveLength(10);
    expect(pm.state.doc.textContent).toContain("b639");
  });

  it("takes a change made elsewhere inside a boxed chunk, keeping it boxed until it is drawn", () => {
    const { view, root, parent, after } = mountLong();
    const at = text.indexOf("b520");
    view.apply(ChangeSet.of({ from: at, to: at + 1, insert: "B" }, text.length, "\n"));
    expect(drawn(root)).toEqual([0, 1, 2]);
    expect(after()).toBe(text);
    const pm = view.view;
    pm.dispatch(pm.state.tr.setSelection(TextSelection.create(pm.state.doc, view.positionOf(at) + 1)));
    expect(shown(parent)).toContain("B520");
  });
});

describe("a long text opened on its first stretch", () => {
  // About 570 KiB of paragraphs "Paragraph 0 …" to "Paragraph 19999 …".
  const text = Array.from({ length: 20_000 }, (_, index) => `Paragraph ${index} of a long text.`).join("\n\n");

  async function opened() {
    const parent = document.createElement("div");
    document.body.append(parent);
    const changes: ChangeSet[] = [];
    const shown: Shown = {};
    const view = (shown.view = await WritingView.create(parent, {
      ...options(text, {}, undefined, changes, [], shown),
      texts: { ...options("", {}, undefined, [], []).texts, loading: "Loading…" },
    }));
    views.push(view);
    const after = () => changes.reduce((doc, change) => change.apply(doc), Text.of(text.split("\n"))).toString();
    // A change made elsewhere, which the history is carried over.
    const elsewhere = (change: ChangeSet) => {
      shown.history!.moved(change);
      view.apply(change);
    };
    return { view, parent, changes, after, elsewhere, pm: view.view };
  }
  const blockCount = (view: WritingView) => view.view.state.doc.children.reduce((sum, chunk) => sum + chunk.childCount, 0);

  it("shows its beginning at once, busy, and the rest once built, the view no longer busy", async () => {
    const { view, parent, pm } = await opened();
    const first = blockCount(view);
    expect(first).toBeGreaterThan(100);
    expect(first).toBeLessThan(3_000);
    expect(pm.dom.getAttribute("aria-busy")).toBe("true");
    expect(parent.querySelector(".kb-writing-rest")?.textContent).toBe("Loading…");
    await view.whole;
    expect(blockCount(view)).toBe(20_000);
    expect(pm.dom.hasAttribute("aria-busy")).toBe(false);
    expect(parent.querySelector(".kb-writing-rest")).toBeNull();
    expect(view.map.text.toString()).toBe(text);
    expect(view.positionOf(text.indexOf("Paragraph 19999"))).toBe(blockStart(pm.state.doc, 19_999) + 1);
  });

  it("takes the writer's edits while the rest is built, as changes of the whole text, and keeps them undoable", async () => {
    const { view, pm, changes, after } = await opened();
    pm.dispatch(pm.state.tr.insertText("Early ", blockStart(pm.state.doc, 0) + 1));
    expect(changes.at(-1)!.length).toBe(text.length);
    await view.whole;
    pm.dispatch(pm.state.tr.insertText("Late ", blockStart(pm.state.doc, 19_999) + 1));
    expect(after()).toBe(`Early ${text.replace("Paragraph 19999", "Late Paragraph 19999")}`);
    pressUndo(pm.dom);
    pressUndo(pm.dom);
    expect(after()).toBe(text);
    expect(view.map.text.toString()).toBe(text);
  });

  it("takes changes made elsewhere in its beginning, in the rest, and across both", async () => {
    const cases: Array<[string, (whole: string) => { from: number; to: number; insert: string }]> = [
      ["in the beginning", (whole) => ({ from: whole.indexOf("Paragraph 3 "), to: whole.indexOf("Paragraph 3 ") + 9, insert: "Section" })],
      ["in the rest", (whole) => ({ from: whole.length, to: whole.length, insert: "\n\nThe end." })],
      ["across both, leaving a long text", (whole) => ({ from: whole.indexOf("Paragraph 1000 "), to: whole.indexOf("Paragraph 3000 "), insert: "Cut. " })],
      ["across both, leaving a short text", (whole) => ({ from: whole.indexOf("Paragraph 5 "), to: whole.indexOf("Paragraph 19990 "), insert: "Cut. " })],
    ];
    const blocksText = (whole: string) => whole.split(/\n\n/).join("");
    for (const [name, made] of cases) {
      const { view, pm, changes, elsewhere } = await opened();
      const spec = made(text);
      elsewhere(ChangeSet.of(spec, text.length, "\n"));
      const expected = text.slice(0, spec.from) + spec.insert + text.slice(spec.to);
      await view.whole;
      expect(view.map.text.toString(), name).toBe(expected);
      expect(pm.state.doc.textContent.replaceAll("\u00a0", " "), name).toBe(blocksText(expected));
      // The writer's edit afterwards lands where it is made.
      pm.dispatch(pm.state.tr.insertText("Z", blockStart(pm.state.doc, 1) + 1));
      const [second] = expected.split("\n\n").slice(1);
      expect(changes.reduce((doc, change) => change.apply(doc), Text.of(expected.split("\n"))).toString(), name).toBe(
        expected.replace(`\n\n${second}`, `\n\nZ${second}`),
      );
    }
  });

  it("stops building once destroyed", async () => {
    const { view, parent } = await opened();
    view.destroy();
    views = views.filter((other) => other !== view);
    await view.whole;
    expect(parent.querySelector(".kb-writing-rest")).toBeNull();
  });
});

describe("a code block in the writing view", () => {
  it("colours its code in the language its fence names, once that language has loaded", async () => {
    const { parent } = mount("```js\nlet a = 1; // why\n```\n\n```\nplain\n```\n\n```klingon\nQapla'\n```");
    await vi.waitFor(() => expect(parent.querySelector(".tok-keyword")?.textContent).toBe("let"));
    expect(parent.querySelector(".tok-comment")?.textContent).toBe("// why");
    expect(parent.querySelectorAll("pre")[1]!.querySelector("[class^=tok-]")).toBeNull();
    const pickers = [...parent.querySelectorAll<HTMLSelectElement>(".kb-code-language")];
    expect(pickers.map((picker) => [picker.value, picker.selectedOptions[0]?.textContent])).toEqual([
      ["javascript", "JavaScript"],
      ["", "Plain text"],
      ["klingon", "klingon"],
    ]);
  });

  it("changes the fence's language from its picker, the rest of the fence kept", async () => {
    const { parent, after } = mount('Before.\n\n```js title="a.js"\nx = 1\n```');
    const picker = parent.querySelector<HTMLSelectElement>(".kb-code-language")!;
    picker.dispatchEvent(new Event("focus"));
    expect(picker.options.length).toBeGreaterThan(100);
    picker.value = "python";
    picker.dispatchEvent(new Event("change"));
    expect(after()).toBe('Before.\n\n```python title="a.js"\nx = 1\n```');
    picker.value = "";
    picker.dispatchEvent(new Event("change"));
    expect(after()).toBe('Before.\n\n```title="a.js"\nx = 1\n```');
    await vi.waitFor(() => expect(parent.querySelector(".kb-code-language")!.getAttribute("aria-label")).toBe("Code language"));
  });
});

describe("formulas typed in the writing view", () => {
  // Types `text` key by key at the caret, as the input rules see typing.
  function type(view: WritingView, text: string) {
    for (const char of text) {
      const { from, to } = view.view.state.selection;
      const handled = view.view.someProp("handleTextInput", (f) => f(view.view, from, to, char, () => view.view.state.tr.insertText(char, from, to)));
      if (!handled) view.view.dispatch(view.view.state.tr.insertText(char, from, to));
    }
  }

  it.each([
    ["a closing dollar after a non-space makes an inline formula", "angle $30^\\circ$", "angle $30^\\circ$", true],
    ["a dollar after a space closes nothing", "costs $5 and $6", "costs $5 and $6", false],
  ])("%s", (_case, keys, saved, formula) => {
    const { view, parent, after } = mount("");
    view.view.dispatch(view.view.state.tr.setSelection(Selection.atStart(view.view.state.doc)));
    type(view, keys);
    expect(parent.querySelector(".kb-math") !== null).toBe(formula);
    expect(after()).toBe(saved);
  });

  it("shows a display formula once the caret leaves its fenced block, its Markdown unchanged", () => {
    const { view, parent, after } = mount("Before.\n\n$$\nx^2\n$$\n\nAfter.");
    const state = view.view.state;
    // The fenced block as "$$" and Enter make it, the caret in it.
    let fence = -1;
    state.doc.descendants((node, pos) => {
      if (fence < 0 && node.type.name === "paragraph" && node.firstChild?.type.name === "math") fence = pos;
      return fence < 0;
    });
    const block = schema.nodes["code_block"]!.create({ open: "$$", close: "$$" }, schema.text("x^2"));
    const tr = state.tr.replaceWith(fence, fence + state.doc.nodeAt(fence)!.nodeSize, block);
    view.view.dispatch(tr.setSelection(TextSelection.create(tr.doc, fence + 2)));
    expect(parent.querySelector(".kb-math-display")).toBeNull();
    view.view.dispatch(view.view.state.tr.setSelection(Selection.atEnd(view.view.state.doc)));
    expect(parent.querySelector(".kb-math-display")).not.toBeNull();
    expect(after()).toBe("Before.\n\n$$\nx^2\n$$\n\nAfter.");
  });
});
