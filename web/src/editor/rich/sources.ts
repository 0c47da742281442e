// The writing view's atoms that keep their Markdown: formulas, reference links, autolinks,
// HTML and comments, front matter, link definitions and the blocks the view does not build
// as structure. Each is drawn as what it stands for; when the caret enters it (the arrow
// keys select it) or it is clicked, its source opens in place in a field, with a live
// preview, and once the caret leaves, the block around it is built again from its new text.
// Nothing outside the atom's own bytes changes.
import katex from "katex";
import "katex/dist/katex.min.css";
import type { Node, ResolvedPos } from "prosemirror-model";
import { NodeSelection, Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { changedRun } from "./blockmap";
import { buildBlocks } from "./build";
import { eachBlock } from "./chunks";
import { type Definition, definitionOf, isReference, resolved } from "./definitions";
import { allowedUrl, sanitizedHtml } from "./html";
import { schema } from "./schema";
import { serializeBlock } from "./serialize";

/** The accessible name of the field that holds an atom's source. */
export interface SourceTexts {
  source: string;
  /** Opens a link the writer followed with Ctrl (Cmd) and a click. */
  openLink(url: string): void;
}

// Atoms too small to open: they show the character they stand for.
const CLOSED = new Set(["HardBreak", "Escape", "Entity"]);

/** Whether the atom `node` opens its source in place. */
export const opens = (node: Node) => node.type.name === "math" || !CLOSED.has(node.attrs["kind"]);

const definitionsKey = new PluginKey<ReadonlyMap<string, Definition>>("kimbet:definitions");

function definitionsIn(doc: Node): Map<string, Definition> {
  const map = new Map<string, Definition>();
  eachBlock(doc, (block) => {
    if (block.type.name !== "raw_block" || block.attrs["kind"] !== "LinkReference") return;
    const found = definitionOf(block.attrs["source"]);
    // The first definition of a label holds.
    if (found && !map.has(found.label)) map.set(found.label, found.definition);
  });
  return map;
}

const isDefinition = (node: Node) => node.type.name === "raw_block" && node.attrs["kind"] === "LinkReference";

// What a reference picture `node` stands for under `definitions`: a picture at its
// definition's address, or its source kept when it names none; null for any other node.
function referencePicture(node: Node, definitions: ReadonlyMap<string, Definition>): Node | null {
  const source = node.attrs["source"] as string | undefined;
  const picture = node.type.name === "image" || (node.type.name === "raw_inline" && node.attrs["kind"] === "Image");
  if (!picture || source === undefined || !source.startsWith("!") || !isReference(source)) return null;
  const found = resolved(source, definitions);
  return found
    ? schema.node("image", { source, src: found.definition.href, alt: found.text, title: found.definition.title }, undefined, node.marks)
    : schema.node("raw_inline", { source, kind: "Image" }, undefined, node.marks);
}

/** The link definitions of the document of `state`, as its reference links find them. */
export const documentDefinitions = (state: EditorState): ReadonlyMap<string, Definition> => definitionsKey.getState(state) ?? new Map();

// The views of reference links drawn in each editor, drawn again when the definitions change.
const referenceViews = new WeakMap<EditorView, Set<SourceView>>();

// The end of a field the caret stands at when it opens: the side the caret came from, by
// the last arrow key the view had.
let entering: "start" | "end" = "end";

/**
 * The document's link definitions, for its reference links to find their addresses, and the
 * side each atom is entered from.
 */
export function sourceAtoms(): Plugin<ReadonlyMap<string, Definition>> {
  return new Plugin<ReadonlyMap<string, Definition>>({
    key: definitionsKey,
    state: {
      init: (_config, state) => definitionsIn(state.doc),
      apply(tr, map, before) {
        if (!tr.docChanged) return map;
        const { removed, added } = changedRun(before.doc, tr.doc);
        return removed.some(isDefinition) || added.some(isDefinition) ? definitionsIn(tr.doc) : map;
      },
    },
    // Reference pictures follow their definitions at once: each stands for one atom, so
    // nothing around them moves, and the text they are written as stays.
    appendTransaction(_transactions, before, state) {
      const definitions = definitionsKey.getState(state);
      if (!definitions || definitions === definitionsKey.getState(before)) return null;
      const tr = state.tr;
      state.doc.descendants((node, pos) => {
        const picture = referencePicture(node, definitions);
        if (picture && !picture.eq(node)) tr.replaceWith(pos, pos + node.nodeSize, picture);
        return !node.isInline;
      });
      return tr.docChanged ? tr.setMeta("addToHistory", false) : null;
    },
    props: {
      handleKeyDown(_view, event) {
        if (event.key === "ArrowLeft" || event.key === "ArrowUp") entering = "end";
        else if (event.key === "ArrowRight" || event.key === "ArrowDown") entering = "start";
        return false;
      },
    },
    view: () => ({
      update(view, before) {
        if (definitionsKey.getState(view.state) === definitionsKey.getState(before)) return;
        for (const shown of referenceViews.get(view) ?? []) shown.redraw();
      },
    }),
  });
}

const element = <K extends keyof HTMLElementTagNameMap>(name: K, className: string, text?: string) => {
  const made = document.createElement(name);
  made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
};

// A formula's delimiters: "$$", "$", "\(" or "\[" and their closing pairs.
function texOf(source: string): { tex: string; display: boolean } {
  for (const [open, close, display] of [
    ["$$", "$$", true],
    ["\\[", "\\]", true],
    ["\\(", "\\)", false],
    ["$", "$", false],
  ] as const) {
    if (source.length >= open.length + close.length && source.startsWith(open) && source.endsWith(close)) {
      return { tex: source.slice(open.length, source.length - close.length), display };
    }
  }
  return { tex: source, display: false };
}

/** Draws the TeX `tex` into `into`; a formula that does not parse shows its source, marked, and says why on hover. */
export function drawFormula(into: HTMLElement, tex: string, display: boolean, source: string): void {
  into.classList.remove("kb-math-error");
  try {
    katex.render(tex.trim(), into, { displayMode: display, throwOnError: false, output: "htmlAndMathml" });
  } catch (error) {
    into.classList.add("kb-math-error");
    into.textContent = source;
    into.title = error instanceof Error ? error.message : String(error);
  }
}

function link(text: string, href: string, title: string): HTMLElement {
  const a = element("a", "kb-link", text);
  if (allowedUrl(href)) a.setAttribute("href", href);
  if (title) a.title = title;
  return a;
}

// A faint marker for what draws nothing (a comment, a tag alone), its source on hover.
function marker(kind: string, source: string, label: string): HTMLElement {
  const made = element("span", `kb-marker kb-marker-${kind}`, label);
  made.title = source;
  return made;
}

const decoded = (entity: string) => new DOMParser().parseFromString(entity, "text/html").body.textContent ?? entity;

/** An inline atom's source drawn as what it stands for. */
function drawInline(kind: string, source: string, found: ReadonlyMap<string, Definition>): HTMLElement | Text {
  if (kind === "HardBreak") return document.createTextNode("\n");
  if (kind === "Escape") return document.createTextNode(source.slice(1));
  if (kind === "Entity") return document.createTextNode(decoded(source));
  if (kind === "Autolink") {
    const url = source.slice(1, -1);
    const mail = !/^[A-Za-z][A-Za-z0-9+.-]{1,31}:/.test(url);
    return link(url, mail ? `mailto:${url}` : url, "");
  }
  if (kind === "Link") {
    const reference = resolved(source, found);
    if (reference) return link(reference.text, reference.definition.href, reference.definition.title);
  }
  if (kind === "Comment") return marker("comment", source, "<!---->");
  if (kind === "HTMLTag" || kind === "HTMLInline" || kind === "ProcessingInstruction") {
    const shown = element("span", "kb-html");
    if (kind !== "ProcessingInstruction") shown.append(sanitizedHtml(source));
    if (drawsSomething(shown)) return shown;
    return marker("tag", source, /^<\/?([A-Za-z][\w-]*)/.exec(source)?.[0].concat(">") ?? "<?>");
  }
  return element("span", `kb-raw-inline kb-raw-${kind}`, source);
}

// Whether drawn HTML shows anything: text, or an element that has a look of its own.
const drawsSomething = (shown: HTMLElement) => /\S/.test(shown.textContent ?? "") || shown.querySelector("img, br, hr, input, table") !== null;

/** The fields of front matter: its top-level "key: value" (or "key = value") lines, the lines under a key joined. */
export function frontMatterFields(source: string): Array<[string, string]> {
  const lines = source.split("\n").slice(1, -1);
  const fields: Array<[string, string]> = [];
  for (const line of lines) {
    const field = /^([^\s:=#][^:=]*?)\s*[:=]\s?(.*)$/.exec(line);
    const last = fields[fields.length - 1];
    if (field && !/^\s/.test(line)) fields.push([field[1]!, field[2]!.trim().replace(/^(["'])(.*)\1$/, "$2")]);
    else if (last && line.trim()) last[1] = [last[1], line.trim().replace(/^- /, "")].filter(Boolean).join(", ");
  }
  return fields;
}

/** A block atom's source drawn as what it stands for. */
function drawBlock(kind: string, source: string): HTMLElement {
  if (kind === "FrontMatter") {
    const list = element("dl", "kb-front-matter");
    for (const [key, value] of frontMatterFields(source)) list.append(element("dt", "", key), element("dd", "", value));
    if (list.childElementCount === 0) list.append(element("dt", "", source.slice(0, 3)));
    return list;
  }
  if (kind === "LinkReference") {
    const found = definitionOf(source);
    const shown = element("div", "kb-definition");
    if (!found) return Object.assign(shown, { textContent: source });
    const label = /^ {0,3}(\[(?:\\.|[^\\\]])+\]:)/.exec(source)![1]!;
    shown.append(element("span", "kb-definition-label", label), " ", link(found.definition.href, found.definition.href, found.definition.title));
    if (found.definition.title) shown.append(" ", element("span", "kb-definition-title", found.definition.title));
    return shown;
  }
  if (kind === "HTMLBlock") {
    const shown = element("div", "kb-html");
    shown.append(sanitizedHtml(source));
    if (drawsSomething(shown)) return shown;
    const block = element("div", "kb-marker-block");
    block.append(marker("tag", source, /^\s*<\/?([A-Za-z][\w-]*)/.exec(source)?.[0].trim().concat(">") ?? "<>"));
    return block;
  }
  if (kind === "CommentBlock" || kind === "ProcessingInstructionBlock") {
    const block = element("div", "kb-marker-block");
    block.append(marker("comment", source, kind === "CommentBlock" ? "<!---->" : "<?>"));
    return block;
  }
  if (kind === "CodeBlock") {
    const pre = element("pre", "kb-indented");
    pre.dir = "ltr";
    pre.append(element("code", "", source.replace(/^(?: {4}|\t| {0,3}\t)/gm, "")));
    return pre;
  }
  const pre = element("pre", `kb-raw kb-raw-${kind}`, source);
  pre.dir = "ltr";
  return pre;
}

type Leave = "before" | "after" | null;

/**
 * The edit that gives the atom at `pos` the source `source`: the top-level block around it
 * written again with the new source and built afresh, so that text that is now other
 * markup reads as such; the caret goes `leave` the atom (without, the selection is only
 * mapped: the writer put it elsewhere).
 */
export function replaceSource(state: EditorState, pos: number, source: string, leave: Leave): Transaction | null {
  const node = state.doc.nodeAt(pos);
  if (!node) return null;
  const $pos = state.doc.resolve(pos);
  // A top-level atom stands in a chunk; an inline one inside the block at depth 2.
  const blockPos = $pos.depth >= 2 ? $pos.before(2) : pos;
  const tr = state.tr.setNodeMarkup(pos, null, { ...node.attrs, source });
  const block = tr.doc.nodeAt(blockPos)!;
  const built = buildBlocks(serializeBlock(block), definitionsKey.getState(state)).blocks;
  tr.replaceWith(blockPos, blockPos + block.nodeSize, built);
  const end = blockPos + built.reduce((size, b) => size + b.nodeSize, 0);
  // What stood before the atom in its block, and what stood after it, read as before: the
  // caret goes between the first and what the atom became, or between that and the rest.
  const rest = blockPos + block.nodeSize - (pos + node.nodeSize);
  const at = leave === "before" ? Math.min(pos, end) : Math.max(blockPos, end - rest);
  if (leave) tr.setSelection(Selection.near(tr.doc.resolve(at), leave === "before" ? -1 : 1));
  return leave ? tr.scrollIntoView() : tr;
}

// The start of the display formula's fenced block ("$$" and Enter made one) that holds
// `$pos`, or null.
function formulaBlockAt($pos: ResolvedPos): number | null {
  for (let depth = $pos.depth; depth > 0; depth--) {
    const node = $pos.node(depth);
    if (node.type === schema.nodes["code_block"] && (node.attrs["open"] as string).trim() === "$$") return $pos.before(depth);
  }
  return null;
}

/**
 * A display formula typed as "$$" and Enter is written in a fenced block while the caret is
 * in it; once the caret leaves it, it is read again as the formula it is and drawn as one.
 * Its Markdown stays the same.
 */
export const shownFormulas = new Plugin({
  appendTransaction(transactions, before, state) {
    const was = formulaBlockAt(before.selection.$head);
    if (was === null) return null;
    const at = transactions.reduce((pos, tr) => tr.mapping.map(pos, 1), was);
    const block = state.doc.nodeAt(at);
    if (!block || formulaBlockAt(state.doc.resolve(at + 1)) !== at || block.textContent.trim() === "") return null;
    const { head } = state.selection;
    if (head > at && head < at + block.nodeSize) return null;
    const built = buildBlocks(serializeBlock(block), definitionsKey.getState(state)).blocks;
    return state.tr.replaceWith(at, at + block.nodeSize, built);
  },
});

/** A formula, a raw atom or a block kept as source: drawn, and opened in place when selected. */
export class SourceView implements NodeView {
  readonly dom: HTMLElement;
  private field: HTMLTextAreaElement | null = null;
  private preview: HTMLElement | null = null;
  private editor: HTMLElement | null = null;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    private readonly texts: SourceTexts,
  ) {
    this.dom = document.createElement(node.isInline ? "span" : "div");
    // A click opens the source (the atom selected, the focus in its field); a link drawn
    // inside goes nowhere, but with Ctrl (Cmd) held it opens as the view's links do.
    this.dom.addEventListener("mousedown", (event) => {
      if (event.button !== 0 || !opens(this.node) || this.editor?.contains(event.target as globalThis.Node)) return;
      event.preventDefault();
      const followed = (event.target as Element).closest?.("a[href]");
      if ((event.ctrlKey || event.metaKey) && followed && this.dom.contains(followed)) return this.texts.openLink(followed.getAttribute("href") as string);
      const pos = this.getPos();
      if (pos === undefined) return;
      entering = "end";
      this.view.dispatch(this.view.state.tr.setSelection(NodeSelection.create(this.view.state.doc, pos)));
      this.open();
    });
    this.dom.addEventListener("click", (event) => {
      if ((event.target as Element).closest?.("a")) event.preventDefault();
    });
    if (this.isReference) {
      const shown = referenceViews.get(view) ?? new Set();
      referenceViews.set(view, shown.add(this));
    }
    this.redraw();
  }

  private get isReference(): boolean {
    return this.node.type.name === "raw_inline" && this.node.attrs["kind"] === "Link";
  }

  /** Draws the atom as what it stands for, its field closed. */
  redraw(): void {
    if (this.editor) return;
    const { node } = this;
    const source = node.attrs["source"] as string;
    // The view's own classes on the element (a selection, a decoration's) stay.
    this.dom.classList.remove("kb-math", "kb-math-display", "kb-math-error");
    this.dom.removeAttribute("title");
    this.dom.replaceChildren();
    if (node.type.name === "math") {
      this.dom.classList.add("kb-math", ...(node.attrs["display"] ? ["kb-math-display"] : []));
      this.dom.title = source;
      drawFormula(this.dom, node.attrs["tex"], node.attrs["display"], source);
    } else if (node.isInline) {
      this.dom.classList.add("kb-atom", `kb-atom-${node.attrs["kind"]}`);
      this.dom.append(drawInline(node.attrs["kind"], source, definitionsKey.getState(this.view.state) ?? new Map()));
    } else {
      this.dom.classList.add("kb-atom-block", `kb-atom-${node.attrs["kind"]}`);
      this.dom.append(drawBlock(node.attrs["kind"], source));
    }
  }

  // The preview of `source` under the field, drawn as the atom would draw it.
  private drawPreview(source: string): void {
    const preview = this.preview!;
    preview.replaceChildren();
    const { node } = this;
    if (node.type.name === "math") {
      const { tex, display } = texOf(source);
      const formula = element("span", display ? "kb-math kb-math-display" : "kb-math");
      drawFormula(formula, tex, display, source);
      preview.append(formula);
    } else if (node.isInline) {
      preview.append(drawInline(node.attrs["kind"], source, definitionsKey.getState(this.view.state) ?? new Map()));
    } else {
      preview.append(drawBlock(node.attrs["kind"], source));
    }
  }

  private open(): void {
    if (this.editor || !opens(this.node)) return;
    const inline = this.node.isInline;
    const editor = element(inline ? "span" : "div", inline ? "kb-source-edit" : "kb-source-edit kb-source-edit-block");
    const field = element("textarea", "kb-source-field");
    field.value = this.node.attrs["source"];
    field.spellcheck = false;
    field.dir = "ltr";
    field.readOnly = !this.view.editable;
    field.setAttribute("aria-label", this.texts.source);
    const preview = element(inline ? "span" : "div", "kb-source-preview");
    editor.append(field, preview);
    this.editor = editor;
    this.field = field;
    this.preview = preview;
    this.dom.classList.add("kb-source-open");
    this.dom.replaceChildren(editor);
    this.fit();
    this.drawPreview(field.value);
    field.addEventListener("input", () => {
      this.fit();
      this.drawPreview(field.value);
    });
    field.addEventListener("keydown", (event) => this.key(event));
    field.addEventListener("blur", () => this.close(null));
    field.focus();
    // An empty formula opens between its marks.
    const empty = this.node.type.name === "math" && this.node.attrs["tex"] === "";
    const at = empty ? field.value.length / 2 : entering === "start" ? 0 : field.value.length;
    field.setSelectionRange(at, at);
  }

  // The field as tall as its lines, and an inline one as wide as its longest.
  private fit(): void {
    const field = this.field!;
    const lines = field.value.split("\n");
    field.rows = Math.max(1, lines.length);
    if (this.node.isInline) field.cols = Math.max(4, Math.min(80, Math.max(...lines.map((line) => line.length)) + 1));
  }

  private key(event: KeyboardEvent): void {
    const field = this.field!;
    const { selectionStart: start, selectionEnd: end, value } = field;
    const atStart = start === 0 && end === 0;
    const atEnd = start === value.length && end === value.length;
    const firstLine = value.lastIndexOf("\n", start - 1) < 0;
    const lastLine = value.indexOf("\n", end) < 0;
    let leave: Leave | undefined;
    if (event.key === "Escape") leave = "after";
    // Enter leaves an inline source of one line; in a block or a source of several lines
    // it starts a new line, and Ctrl+Enter leaves.
    else if (event.key === "Enter" && ((this.node.isInline && !value.includes("\n")) || event.ctrlKey || event.metaKey) && !event.shiftKey) leave = "after";
    else if ((event.key === "ArrowLeft" && atStart) || (event.key === "ArrowUp" && firstLine && start === end)) leave = "before";
    else if ((event.key === "ArrowRight" && atEnd) || (event.key === "ArrowDown" && lastLine && start === end)) leave = "after";
    if (leave === undefined) return;
    event.preventDefault();
    this.close(leave);
  }

  // Closes the field, the new source taken into the document; `leave` puts the caret
  // beside the atom and the focus back in the view.
  private close(leave: Leave): void {
    const field = this.field;
    if (!field) return;
    const source = field.value;
    this.editor = this.field = this.preview = null;
    this.dom.classList.remove("kb-source-open");
    const pos = this.getPos();
    const changed = source !== this.node.attrs["source"] && this.view.editable;
    if (pos !== undefined && changed) {
      const tr = replaceSource(this.view.state, pos, source, leave ?? null);
      if (tr) this.view.dispatch(tr);
    } else {
      this.redraw();
      if (pos !== undefined && leave) {
        const { doc } = this.view.state;
        const at = leave === "before" ? pos : pos + this.node.nodeSize;
        this.view.dispatch(this.view.state.tr.setSelection(TextSelection.near(doc.resolve(at), leave === "before" ? -1 : 1)));
      }
    }
    if (leave) this.view.focus();
  }

  selectNode(): void {
    this.dom.classList.add("ProseMirror-selectednode");
    // Selected by the keys or a click, the atom opens; selected as a whole some other way
    // (select all, an undo) it only shows it is selected.
    const selection = this.view.state.selection;
    if (selection instanceof NodeSelection && this.view.hasFocus()) this.open();
  }

  deselectNode(): void {
    this.dom.classList.remove("ProseMirror-selectednode");
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type || node.attrs["kind"] !== this.node.attrs["kind"]) return false;
    if (this.editor) return node.attrs["source"] === this.node.attrs["source"];
    const same = node.eq(this.node);
    this.node = node;
    if (!same) this.redraw();
    return true;
  }

  stopEvent(event: Event): boolean {
    if (event.type === "mousedown") return opens(this.node);
    return this.editor !== null && this.editor.contains(event.target as globalThis.Node);
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    referenceViews.get(this.view)?.delete(this);
  }
}
