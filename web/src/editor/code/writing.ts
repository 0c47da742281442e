// Code blocks in the writing view: their code coloured by the language their fence names, in
// the highlighter's classes as the source view and an exported page have them, and on each
// block a picker that shows the language and changes it in the fence.
import type { LanguageDescription } from "@codemirror/language";
import type { Node } from "prosemirror-model";
import { type EditorState, Plugin, PluginKey, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView, type NodeView } from "prosemirror-view";
import { drawDiagram, isDiagram } from "./diagrams";
import { codeLanguage, colouredParts, infoLanguage, languages, loadedParser } from "./languages";
import "./code.css";

/** The interface texts of a code block's picker. */
export interface CodeTexts {
  /** Its accessible name. */
  language: string;
  /** The choice of no language. */
  plain: string;
}

const FENCE = /^( {0,3}(?:`{3,}|~{3,})[ \t]*)(\S*)(.*)$/;

/** The info string of a fence's opening line. */
function infoOf(open: string): string {
  const fence = FENCE.exec(open);
  return fence ? `${fence[2]}${fence[3]}` : "";
}

/** The language data's language the opening line `open` names, or null. */
export function fenceLanguage(open: string): LanguageDescription | null {
  return codeLanguage(infoLanguage(infoOf(open)));
}

/** The opening line `open` naming `name` (empty: none) in place of its info string's first word. */
export function withLanguage(open: string, name: string): string {
  const fence = FENCE.exec(open);
  if (!fence) return open;
  const rest = fence[3] ?? "";
  return `${fence[1]}${name}${name === "" ? rest.trimStart() : rest}`;
}

/** The name a fence gives `language`: its own in lower case, or its first alias when that has spaces. */
export function fenceName(language: LanguageDescription): string {
  const name = language.name.toLowerCase();
  return /\s/.test(name) ? (language.alias[0] ?? name.replace(/\s+/g, "-")) : name;
}

// The coloured stretches of each code block, [from, to, classes] in its text, by the node.
const stretchesOf = new WeakMap<Node, ReadonlyArray<readonly [number, number, string]>>();

interface Colouring {
  marks: DecorationSet;
  /** The languages named by blocks whose parser has not been loaded yet. */
  waiting: ReadonlySet<LanguageDescription>;
}

const key = new PluginKey<Colouring>("kimbet:code");

// Marks the code of the block at `pos`; notes its language when the parser is still to load.
function colour(node: Node, pos: number, marks: Decoration[], waiting: Set<LanguageDescription>): void {
  const language = fenceLanguage(node.attrs["open"] as string);
  if (!language) return;
  let stretches = stretchesOf.get(node);
  if (!stretches) {
    const parser = loadedParser(language);
    if (!parser) {
      waiting.add(language);
      return;
    }
    const found: Array<readonly [number, number, string]> = [];
    let at = 0;
    for (const [classes, text] of colouredParts(node.textContent, parser)) {
      if (classes !== "") found.push([at, at + text.length, classes]);
      at += text.length;
    }
    stretchesOf.set(node, (stretches = found));
  }
  for (const [from, to, classes] of stretches) marks.push(Decoration.inline(pos + 1 + from, pos + 1 + to, { class: classes }));
}

// The code blocks between `from` and `to`: top-level blocks in their chunks.
function eachCode(doc: Node, from: number, to: number, f: (node: Node, pos: number) => void): void {
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === "code_block") f(node, pos);
    return node.type.name === "doc" || node.type.name === "chunk";
  });
}

function colouring(doc: Node): Colouring {
  const marks: Decoration[] = [];
  const waiting = new Set<LanguageDescription>();
  eachCode(doc, 0, doc.content.size, (node, pos) => colour(node, pos, marks, waiting));
  return { marks: DecorationSet.create(doc, marks), waiting };
}

// The stretch of the new document that `tr` changed, or null for none.
function changed(tr: Transaction): { from: number; to: number } | null {
  let from = Infinity;
  let to = -Infinity;
  tr.mapping.maps.forEach((map, index) => {
    const later = tr.mapping.slice(index + 1);
    map.forEach((_oldFrom, _oldTo, newFrom, newTo) => {
      from = Math.min(from, later.map(newFrom, -1));
      to = Math.max(to, later.map(newTo, 1));
    });
  });
  return from <= to ? { from, to } : null;
}

function updated(tr: Transaction, before: Colouring, state: EditorState): Colouring {
  if (tr.getMeta(key)) return colouring(state.doc);
  if (!tr.docChanged) return before;
  let marks = before.marks.map(tr.mapping, state.doc);
  const range = changed(tr);
  if (!range) return { marks, waiting: before.waiting };
  // The blocks the change met are coloured again.
  const fresh: Decoration[] = [];
  const waiting = new Set(before.waiting);
  eachCode(state.doc, range.from, range.to, (node, pos) => {
    marks = marks.remove(marks.find(pos, pos + node.nodeSize));
    colour(node, pos, fresh, waiting);
  });
  return { marks: marks.add(state.doc, fresh), waiting };
}

/** The colouring of the code blocks, which loads each language's parser as a block first names it. */
export function codeColours(): Plugin<Colouring> {
  return new Plugin<Colouring>({
    key,
    state: {
      init: (_config, state) => colouring(state.doc),
      apply: (tr, before, _old, state) => updated(tr, before, state),
    },
    props: { decorations: (state) => key.getState(state)?.marks },
    view: (view) => {
      const asked = new Set<LanguageDescription>();
      const load = () => {
        for (const language of key.getState(view.state)?.waiting ?? []) {
          if (asked.has(language)) continue;
          asked.add(language);
          // A language that fails to load leaves its code plain.
          void language.load().then(
            () => view.isDestroyed || view.dispatch(view.state.tr.setMeta(key, true)),
            () => {},
          );
        }
      };
      load();
      return { update: load };
    },
  });
}

// How long the writer pauses in a diagram's code before it is drawn again.
const REDRAW_MS = 400;

/**
 * A code block as its code and a picker of its language above it; a diagram's block has
 * its drawing below the code, or the reason it could not be drawn.
 */
export class CodeView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly picker: HTMLSelectElement;
  private diagram: { element: HTMLElement; source: string | null; timer?: ReturnType<typeof setTimeout> } | null = null;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    private readonly texts: CodeTexts,
  ) {
    this.dom = document.createElement("div");
    this.dom.className = "kb-code";
    this.picker = document.createElement("select");
    this.picker.className = "kb-code-language";
    this.picker.contentEditable = "false";
    this.picker.setAttribute("aria-label", texts.language);
    // The whole list is put in when the writer comes to the picker: a long document has
    // many blocks, each showing only its own language.
    this.picker.addEventListener("focus", () => this.fill(true));
    this.picker.addEventListener("mousedown", () => this.fill(true));
    this.picker.addEventListener("change", () => this.choose(this.picker.value));
    // A block of "$$" lines is a formula's source, with no language to choose.
    if (FENCE.test(node.attrs["open"] as string)) this.dom.append(this.picker);
    const pre = this.dom.appendChild(document.createElement("pre"));
    pre.dir = "ltr";
    this.contentDOM = pre.appendChild(document.createElement("code"));
    this.fill(false);
    this.drawn();
  }

  // Draws the block's diagram, when it is one, once its code has changed.
  private drawn(soon = false): void {
    const wanted = isDiagram(infoLanguage(infoOf(this.node.attrs["open"] as string)));
    if (!wanted) {
      this.diagram?.element.remove();
      if (this.diagram?.timer !== undefined) clearTimeout(this.diagram.timer);
      this.diagram = null;
      return;
    }
    if (!this.diagram) {
      const element = this.dom.appendChild(document.createElement("div"));
      element.className = "kb-diagram";
      element.contentEditable = "false";
      this.diagram = { element, source: null };
    }
    const diagram = this.diagram;
    const source = this.node.textContent;
    if (diagram.source === source) return;
    diagram.source = source;
    if (diagram.timer !== undefined) clearTimeout(diagram.timer);
    const draw = () => {
      diagram.timer = undefined;
      void drawDiagram(source).then((drawn) => {
        if (diagram.source !== source || this.diagram !== diagram) return;
        diagram.element.classList.toggle("kb-diagram-error", "error" in drawn);
        if ("error" in drawn) diagram.element.textContent = drawn.error;
        else diagram.element.innerHTML = drawn.svg;
      });
    };
    if (soon) diagram.timer = setTimeout(draw, REDRAW_MS);
    else draw();
  }

  destroy(): void {
    if (this.diagram?.timer !== undefined) clearTimeout(this.diagram.timer);
    this.diagram = null;
  }

  // The picker's choices: none, the block's own language, and with `all` every language.
  private fill(all: boolean): void {
    if (all && this.picker.options.length > 2) return;
    const named = infoLanguage(infoOf(this.node.attrs["open"] as string));
    const known = codeLanguage(named);
    const current = known ? fenceName(known) : named;
    const choices = new Map<string, string>([["", this.texts.plain]]);
    if (current !== "") choices.set(current, known?.name ?? named);
    if (all) for (const language of languages) choices.set(fenceName(language), language.name);
    this.picker.replaceChildren(...[...choices].map(([value, label]) => Object.assign(document.createElement("option"), { value, textContent: label })));
    this.picker.value = current;
  }

  private choose(name: string): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    const open = withLanguage(this.node.attrs["open"] as string, name);
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, open }));
    this.view.focus();
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    const languageChanged = node.attrs["open"] !== this.node.attrs["open"];
    this.node = node;
    if (languageChanged) this.fill(false);
    this.drawn(true);
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.target === this.picker;
  }

  ignoreMutation(mutation: MutationRecord | { type: "selection"; target: globalThis.Node }): boolean {
    return !this.contentDOM.contains(mutation.target);
  }
}
