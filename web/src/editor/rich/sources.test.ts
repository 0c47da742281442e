// @vitest-environment happy-dom
// Kept source in the writing view: how each atom is drawn, its source opened in place and
// written back with the rest of the text untouched, HTML cleaned as the core cleans it, and
// soft breaks, ruby and vertical lines as the view sets them.
import { ChangeSet, Text } from "@codemirror/state";
import { NodeSelection, TextSelection } from "prosemirror-state";
import { afterEach, describe, expect, it, vi } from "vitest";
import { listLineDirection } from "../line-direction";
import { eachBlock } from "./chunks";
import { sanitizedHtml } from "./html";
import { definitionOf } from "./definitions";
import { frontMatterFields } from "./sources";

vi.hoisted(() => Object.defineProperty(document, "compatMode", { value: "CSS1Compat" }));
import { WritingView } from "./view";

let views: WritingView[] = [];

afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
  document.body.replaceChildren();
});

function mount(text: string, language?: string, vertical = false, openLink: (url: string) => void = () => {}) {
  const parent = document.createElement("div");
  document.body.append(parent);
  const changes: ChangeSet[] = [];
  const view = new WritingView(parent, {
    text,
    readOnly: false,
    label: "Writing",
    onChange: (change) => changes.push(change),
    onUndo: () => false,
    texts: {
      address: "Link address",
      open: "Open link",
      alerts: {},
      toc: "Contents",
      source: "Source",
      code: { language: "Code language", plain: "Plain text" },
    },
    openLink,
    language,
    vertical,
  });
  views.push(view);
  const after = () => changes.reduce((doc, change) => change.apply(doc), Text.of(text.split("\n"))).toString();
  return { view, parent, after };
}

// The position of the first atom whose source is `source`.
function atomAt(view: WritingView, source: string): number {
  let found = -1;
  view.view.state.doc.descendants((node, pos) => {
    if (found < 0 && node.attrs["source"] === source) found = pos;
    return found < 0;
  });
  if (found < 0) throw new Error(`no atom ${source}`);
  return found;
}

// Opens the atom `source` as a click does, and answers its field.
function open(view: WritingView, source: string): HTMLTextAreaElement {
  const pos = atomAt(view, source);
  const dom = view.view.nodeDOM(pos) as HTMLElement;
  dom.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
  const field = dom.querySelector("textarea");
  if (!field) throw new Error(`${source} did not open`);
  return field;
}

const type = (field: HTMLTextAreaElement, value: string) => {
  field.value = value;
  field.dispatchEvent(new Event("input"));
};
const key = (field: HTMLTextAreaElement, name: string) => field.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));

const UNTOUCHED = "Above *stays*  as\twritten.\n\n";

describe("kept source drawn as what it stands for", () => {
  // The source, and the text and the element the view shows for it.
  const CASES: Array<[string, string, string]> = [
    ['[full][ref]\n\n[ref]: https://example.com/a "Title"', "full", 'a.kb-link[href="https://example.com/a"][title="Title"]'],
    ["[Ref][]\n\n[ref]: <https://example.com/b>", "Ref", 'a.kb-link[href="https://example.com/b"]'],
    ["[REF]\n\n[ref]: https://example.com/c", "REF", 'a.kb-link[href="https://example.com/c"]'],
    ["see <https://example.org/x>", "https://example.org/x", 'a.kb-link[href="https://example.org/x"]'],
    ["mail <me@example.org>", "me@example.org", 'a.kb-link[href="mailto:me@example.org"]'],
    ["a <!-- note --> b", "<!---->", ".kb-marker-comment"],
    ["a <kbd>Ctrl</kbd> b", "Ctrl", ".kb-html kbd"],
    ["a &amp; b", "&", ".kb-atom-Entity"],
    ['<div>\n<b>bold</b> <script>alert(1)</script><i onclick="x()">i</i>\n</div>', "bold i", ".kb-html div b"],
    ["<!-- a\nblock -->", "<!---->", ".kb-marker-block .kb-marker-comment"],
    ['---\ntitle: A "day"\ntags:\n  - one\n  - two\n---\n\ntext', "title", "dl.kb-front-matter dt"],
    ["    indented code", "indented code", "pre.kb-indented code"],
  ];
  for (const [source, shows, css] of CASES) {
    it(`draws ${JSON.stringify(source)}`, () => {
      const { parent } = mount(source);
      const element = parent.querySelector(`.ProseMirror ${css}`);
      expect(element, css).not.toBeNull();
      expect(element!.closest(".kb-atom, .kb-atom-block")!.textContent!.replace(/\s+/g, " ").trim()).toContain(shows);
    });
  }

  it("draws a link or a mark whose text runs over two lines as such, and keeps one whose address does as its source", () => {
    const { parent } = mount("[two\nlines](https://x.org/l) and [a](\nb) *c\nd* `e\nf`\n\n- `g\n  h`");
    expect(parent.querySelector('.ProseMirror a.kb-link[href="https://x.org/l"]')?.textContent).toBe("two\nlines");
    expect(parent.querySelector(".ProseMirror .kb-raw-Link")?.textContent).toBe("[a](\nb)");
    expect(parent.querySelector(".ProseMirror p em")?.textContent).toBe("c\nd");
    expect(parent.querySelector(".ProseMirror p code")?.textContent).toBe("e\nf");
    // In a list the item's indent stands before the code span's second line, not in its text.
    expect(parent.querySelector(".ProseMirror li code")?.textContent).toBe("g\nh");
  });

  it("shows a reference picture as its definition's picture", () => {
    const { parent, view } = mount("![A cat][cat] and ![none][]\n\n[cat]: https://x.org/cat.png 'Cat'");
    const img = parent.querySelector(".ProseMirror img:not(.ProseMirror-separator)");
    expect([img?.getAttribute("src"), img?.getAttribute("alt"), img?.getAttribute("title")]).toEqual(["https://x.org/cat.png", "A cat", "Cat"]);
    expect(atomAt(view, "![none][]")).toBeGreaterThan(0);
  });

  it("leaves a reference with no definition as it is written", () => {
    const { parent } = mount("[nothing] here");
    expect(parent.querySelector(".ProseMirror a")).toBeNull();
    expect(parent.querySelector(".ProseMirror")!.textContent).toBe("[nothing] here");
  });

  it("draws a reference again when its definition changes", () => {
    const { view, parent } = mount("[a]\n\n[a]: https://one.example");
    const field = open(view, "[a]: https://one.example");
    type(field, "[a]: https://two.example");
    key(field, "Escape");
    expect(parent.querySelector(".ProseMirror a.kb-link")?.getAttribute("href")).toBe("https://two.example");
  });

  it("points a reference picture at its definition's new address at once, keeps it as written while it names none, the file as edited", () => {
    const { view, parent, after } = mount("![A cat][cat]\n\n[cat]: one.png");
    const shown = () => parent.querySelector(".ProseMirror img:not(.ProseMirror-separator)")?.getAttribute("src") ?? null;
    let written = "[cat]: one.png";
    for (const [definition, src] of [
      ["[cat]: two.png", "two.png"],
      ["[dog]: two.png", null],
      ["[cat]: three.png", "three.png"],
    ] as const) {
      const field = open(view, written);
      type(field, definition);
      key(field, "Escape");
      written = definition;
      expect(shown()).toBe(src);
      expect(after()).toBe(`![A cat][cat]\n\n${definition}`);
    }
    expect(atomAt(view, "![A cat][cat]")).toBeGreaterThan(0);
  });

  it("reads link definitions and front matter fields", () => {
    expect(definitionOf("[Some  Label]: <a b> 'it\\'s'")).toEqual({ label: "some label", definition: { href: "a b", title: "it's" } });
    expect(definitionOf("[x]: /path\n  (paren title)")).toEqual({ label: "x", definition: { href: "/path", title: "paren title" } });
    expect(definitionOf("[x]:")).toBeNull();
    expect(frontMatterFields("---\ntitle: 'T'\nlist:\n  - a\n  - b\ndate: 2024-01-02\n---")).toEqual([
      ["title", "T"],
      ["list", "a, b"],
      ["date", "2024-01-02"],
    ]);
    expect(frontMatterFields('+++\ntitle = "T"\n+++')).toEqual([["title", "T"]]);
  });
});

describe("HTML cleaned as the core's import cleans it", () => {
  const CASES: Array<[string, string]> = [
    ['<p onclick="x()" class="c" title="t">a</p>', '<p title="t">a</p>'],
    ["<script>alert(1)</script><style>p{}</style>b", "b"],
    ['<a href="javascript:alert(1)">j</a><a href="java\tscript:x">k</a>', "<a>j</a><a>k</a>"],
    ['<a href="https://x.org" target="_blank">h</a><a href="rel/path">r</a>', '<a href="https://x.org">h</a><a href="rel/path">r</a>'],
    ["<custom-tag><b>kept</b></custom-tag><!-- gone -->", "<b>kept</b>"],
    ['<form action="https://x.org"><em>e</em><button>b</button></form>', "<em>e</em>b"],
    ['<img src="https://x.org/a.png" alt="A" onerror="x()"><img src="local.png" alt="L">', '<img src="https://x.org/a.png" alt="A">L'],
    ['<svg><a href="https://x.org">s</a></svg>', "s"],
    ['<input type="checkbox" checked>', '<input type="checkbox" checked="" disabled="">'],
  ];
  for (const [html, clean] of CASES) {
    it(`cleans ${JSON.stringify(html)}`, () => {
      const holder = document.createElement("div");
      holder.append(sanitizedHtml(html));
      expect(holder.innerHTML).toBe(clean);
    });
  }
});

describe("a source opened in place", () => {
  // The source of the document, the atom opened, what is typed into its field, and the
  // document after; the paragraph above stays as written.
  const EDITS: Array<[string, string, string, string]> = [
    ["x $a+b$ y", "$a+b$", "$a-b$", "x $a-b$ y"],
    ["$$\nE=mc^2\n$$", "$$\nE=mc^2\n$$", "$$\nE=mc^3\n$$", "$$\nE=mc^3\n$$"],
    ["go <https://a.org> now", "<https://a.org>", "<https://b.org>", "go <https://b.org> now"],
    ["a <!-- old --> b", "<!-- old -->", "<!-- new -->", "a <!-- new --> b"],
    ["[t][r] x\n\n[r]: https://r.org", "[t][r]", "[u][r]", "[u][r] x\n\n[r]: https://r.org"],
    ["<div>\n<p>one</p>\n</div>", "<div>\n<p>one</p>\n</div>", "<div>\n<p>two</p>\n</div>", "<div>\n<p>two</p>\n</div>"],
    ["- in a *list* <b>x</b>", "<b>x</b>", "<i>y</i>", "- in a *list* <i>y</i>"],
  ];
  for (const [source, atom, typed, after] of EDITS) {
    it(`edits ${JSON.stringify(atom)} into ${JSON.stringify(typed)}`, () => {
      const { view, after: text, parent } = mount(UNTOUCHED + source);
      const field = open(view, atom);
      expect(field.value).toBe(atom);
      type(field, typed);
      // The preview follows the field as it is typed.
      expect(parent.querySelector(".kb-source-preview")!.childElementCount + (parent.querySelector(".kb-source-preview")!.textContent ? 1 : 0)).toBeGreaterThan(
        0,
      );
      key(field, "Escape");
      expect(parent.querySelector("textarea")).toBeNull();
      expect(text()).toBe(UNTOUCHED + after);
    });
  }

  it("edits front matter as its fields, the text after it untouched", () => {
    const text = "---\ntitle: a\n---\n\n" + UNTOUCHED + "end";
    const { view, after, parent } = mount(text);
    const field = open(view, "---\ntitle: a\n---");
    type(field, "---\ntitle: b\nmore: c\n---");
    expect([...parent.querySelectorAll(".kb-source-preview dd")].map((dd) => dd.textContent)).toEqual(["b", "c"]);
    key(field, "Escape");
    expect([...parent.querySelectorAll(".kb-front-matter dt")].map((dt) => dt.textContent)).toEqual(["title", "more"]);
    expect(after()).toBe("---\ntitle: b\nmore: c\n---\n\n" + UNTOUCHED + "end");
  });

  it("turns a source typed into other markup into that markup", () => {
    const { view, parent, after } = mount("a <b>x</b> c");
    const field = open(view, "<b>x</b>");
    type(field, "**x**");
    key(field, "Enter");
    expect(parent.querySelector(".ProseMirror p strong")?.textContent).toBe("x");
    expect(after()).toBe("a **x** c");
    // The caret stands after what the atom became.
    expect(view.view.state.selection.from).toBe(5);
  });

  it("leaves an unchanged source and the whole text as they were, the caret beside the atom", () => {
    const text = "a <!-- c --> b\n\n\n\n[r]: x";
    const { view, after } = mount(text);
    const pos = atomAt(view, "<!-- c -->");
    let field = open(view, "<!-- c -->");
    field.setSelectionRange(0, 0);
    key(field, "ArrowLeft");
    expect(view.view.state.selection).toBeInstanceOf(TextSelection);
    expect(view.view.state.selection.from).toBe(pos);
    field = open(view, "<!-- c -->");
    key(field, "ArrowRight");
    expect(view.view.state.selection.from).toBe(pos + 1);
    expect(after()).toBe(text);
  });

  it("opens when the arrow keys select the atom, and not when something else selects it whole", () => {
    const { view, parent } = mount("a $x$ b");
    const pos = atomAt(view, "$x$");
    view.view.dispatch(view.view.state.tr.setSelection(NodeSelection.create(view.view.state.doc, pos)));
    // The view has no focus here: a selection made without the writer opens nothing.
    expect(parent.querySelector("textarea")).toBeNull();
    expect(parent.querySelector(".ProseMirror-selectednode.kb-math")).not.toBeNull();
  });

  it.each([
    ["a reference link", "See [the cat][c].\n\n[c]: https://cat.example/\n", "[the cat][c]", "https://cat.example/"],
    ["an autolink", "See <https://dog.example/>.\n", "<https://dog.example/>", "https://dog.example/"],
    ["a link in inline HTML", 'See <a href="https://owl.example/">the owl</a>.\n', '<a href="https://owl.example/">the owl</a>', "https://owl.example/"],
  ])("opens %s followed with Ctrl and a click, its source left closed", (_what, text, source, url) => {
    const opened: string[] = [];
    const { view, parent } = mount(text, undefined, false, (href) => opened.push(href));
    const drawn = (view.view.nodeDOM(atomAt(view, source)) as HTMLElement).querySelector("a")!;
    drawn.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, ctrlKey: true }));
    expect(opened).toEqual([url]);
    expect(parent.querySelector("textarea")).toBeNull();
    drawn.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
    expect(parent.querySelector("textarea")).not.toBeNull();
  });

  it("does not open a character reference, an escape or a hard break", () => {
    const { view, parent } = mount("a &amp; \\* b\\\nc");
    for (const source of ["&amp;", "\\*", "\\\n"]) {
      // The press stays the view's, which puts the caret where it lands.
      const press = new MouseEvent("mousedown", { cancelable: true, button: 0 });
      (view.view.nodeDOM(atomAt(view, source)) as HTMLElement).dispatchEvent(press);
      expect(press.defaultPrevented).toBe(false);
      expect(parent.querySelector("textarea")).toBeNull();
    }
    expect(parent.querySelector(".ProseMirror p")!.textContent).toBe("a & * b\nc");
  });
});

describe("how the view sets the text", () => {
  it("shows a soft line break as a space and keeps a hard one", () => {
    const { parent } = mount("one\ntwo  \nthree");
    expect(parent.querySelectorAll(".kb-soft-break").length).toBe(1);
    expect(parent.querySelector(".kb-soft-break")!.textContent).toBe("\n");
  });

  it("shows a ruby's markup while the caret is inside it", () => {
    const { view, parent } = mount("前の漢字《かんじ》の後", "ja");
    const p = view.view.state.doc.firstChild!.firstChild!;
    expect(p.textContent).toBe("前の漢字《かんじ》の後");
    expect(parent.querySelector(".kb-ruby-source")).toBeNull();
    expect(parent.querySelector(".kb-ruby")?.getAttribute("data-reading")).toBe("かんじ");
    view.view.dispatch(view.view.state.tr.setSelection(TextSelection.create(view.view.state.doc, 2 + 4)));
    expect([...parent.querySelectorAll(".kb-ruby-source")].map((e) => e.textContent).join("")).toBe("漢字《かんじ》");
    view.view.dispatch(view.view.state.tr.setSelection(TextSelection.create(view.view.state.doc, 2 + 1)));
    expect(parent.querySelector(".kb-ruby-source")).toBeNull();
  });

  it("sets vertical lines with one or two figures upright, where the language allows them", () => {
    const { view, parent } = mount("第3章は12頁から345頁まで\n\n| 12 |\n|---|", "ja", true);
    expect(view.view.dom.hasAttribute("data-vertical")).toBe(true);
    expect([...parent.querySelectorAll(".kb-tcy")].map((e) => e.textContent)).toEqual(["3", "12"]);
    view.setVertical(false);
    expect(view.view.dom.hasAttribute("data-vertical")).toBe(false);
    expect(parent.querySelector(".kb-tcy")).toBeNull();
    const english = mount("Chapter 3", "en", true);
    expect(english.view.view.dom.hasAttribute("data-vertical")).toBe(false);
  });

  it("reads a list line's direction after its markup", () => {
    expect(listLineDirection("- [x] مهمة")).toBe("rtl");
    expect(listLineDirection("> 1. [ ] עברית")).toBe("rtl");
    expect(listLineDirection("- [x] task")).toBe("ltr");
    expect(listLineDirection("- [x] 12")).toBeNull();
    expect(listLineDirection("plain [x] line")).toBeNull();
  });

  it("keeps every block it did not open as it was", () => {
    const text = "# T\n\n<div>\n\n[x]: y\n\n  a  \nb $c$";
    const { view, after } = mount(text);
    let count = 0;
    eachBlock(view.view.state.doc, () => count++);
    expect(count).toBe(4);
    const field = open(view, "$c$");
    type(field, "$d$");
    key(field, "Escape");
    expect(after()).toBe("# T\n\n<div>\n\n[x]: y\n\n  a  \nb $d$");
  });
});
