// The writing view's quotes and atoms that show what they stand for: alerts with their icon
// and title, a table of contents listing the headings (formulas are drawn in sources.ts).
// Their Markdown stays as written.
import icons from "kimbet-data/html/alert_icons.json";
import type { Node } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import type { Decoration, EditorView, NodeView, ViewMutationRecord } from "prosemirror-view";
import type { TocSpec } from "./furniture";

/** The 16 by 16 icon of each alert kind, drawn with a 1.5 stroke: the page's own icons. */
export const ALERT_ICONS: Readonly<Record<string, string>> = icons;

const SVG = "http://www.w3.org/2000/svg";

function icon(kind: string): SVGElement {
  const svg = document.createElementNS(SVG, "svg");
  for (const [name, value] of Object.entries({
    viewBox: "0 0 16 16",
    width: "16",
    height: "16",
    "aria-hidden": "true",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "1.5",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
  }))
    svg.setAttribute(name, value);
  const path = document.createElementNS(SVG, "path");
  path.setAttribute("d", ALERT_ICONS[kind] ?? "");
  svg.append(path);
  return svg;
}

/** A quote; an alert's carries its kind's class, icon and title above its text. */
export class QuoteView implements NodeView {
  readonly dom: HTMLElement;
  readonly contentDOM: HTMLElement;
  private readonly alert: string | null;

  constructor(node: Node, titles: Readonly<Record<string, string>>) {
    this.alert = node.attrs["alert"];
    this.dom = document.createElement("blockquote");
    if (!this.alert) {
      this.contentDOM = this.dom;
      return;
    }
    this.dom.className = `markdown-alert markdown-alert-${this.alert}`;
    const title = document.createElement("p");
    title.className = "markdown-alert-title";
    title.contentEditable = "false";
    title.append(icon(this.alert), titles[this.alert] ?? this.alert[0]!.toUpperCase() + this.alert.slice(1));
    this.contentDOM = document.createElement("div");
    this.dom.append(title, this.contentDOM);
  }

  update(node: Node): boolean {
    return node.type.name === "blockquote" && node.attrs["alert"] === this.alert;
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    return mutation.type !== "selection" && !this.contentDOM.contains(mutation.target);
  }
}

/** The table of contents: the document's headings, each going to its heading. */
export class TocView implements NodeView {
  readonly dom: HTMLElement;

  constructor(
    private readonly view: EditorView,
    label: string,
    decorations: readonly Decoration[],
  ) {
    this.dom = document.createElement("nav");
    this.dom.className = "kb-toc";
    this.dom.setAttribute("aria-label", label);
    this.show(decorations);
  }

  private show(decorations: readonly Decoration[]): void {
    const spec = decorations.find((d) => (d.spec as Partial<TocSpec>).entries)?.spec as TocSpec | undefined;
    const entries = spec?.entries ?? [];
    const top = Math.min(...entries.map((entry) => entry.level));
    const list = document.createElement("ul");
    for (const entry of entries) {
      const item = document.createElement("li");
      item.style.paddingInlineStart = `${(entry.level - top) * 1.2}em`;
      const link = document.createElement("a");
      link.href = "#";
      link.textContent = entry.text;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        this.go(entry.pos);
      });
      item.append(link);
      list.append(item);
    }
    this.dom.replaceChildren(list);
  }

  private go(pos: number): void {
    const { state } = this.view;
    if (pos + 1 > state.doc.content.size) return;
    this.view.dispatch(state.tr.setSelection(TextSelection.near(state.doc.resolve(pos + 1))).scrollIntoView());
    this.view.focus();
  }

  update(node: Node, decorations: readonly Decoration[]): boolean {
    if (node.type.name !== "toc") return false;
    this.show(decorations);
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.type === "click" || event.type === "mousedown";
  }

  ignoreMutation(): boolean {
    return true;
  }
}
