// Links in the writing view. With the cursor in a link, a bar under it shows the link's
// address, which the writer may change; its button, or a click with Ctrl (Cmd) held on the
// link, opens the link through the application, which checks it first.
import type { Mark, Node } from "prosemirror-model";
import { type EditorState, Plugin, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { schema } from "./schema";

export interface LinkTexts {
  /** The label of the address field. */
  address: string;
  /** The label of the open button. */
  open: string;
}

export interface LinkOptions {
  texts: LinkTexts;
  /** Opens `url` outside the application. */
  open(url: string): void;
}

export interface LinkRange {
  from: number;
  to: number;
  mark: Mark;
}

/** The link around position `pos`: the run of its textblock that carries one link mark. */
export function linkAt(state: EditorState, pos: number): LinkRange | null {
  const $pos = state.doc.resolve(pos);
  const parent = $pos.parent;
  if (!parent.inlineContent) return null;
  let index = $pos.index();
  let mark = linkOf(index < parent.childCount ? parent.child(index) : null);
  // Just after a link's end the cursor still belongs to it.
  if (!mark && $pos.textOffset === 0 && index > 0) mark = linkOf(parent.child(--index));
  if (!mark) return null;
  let first = index;
  let last = index;
  while (first > 0 && mark.isInSet(parent.child(first - 1).marks)) first--;
  while (last + 1 < parent.childCount && mark.isInSet(parent.child(last + 1).marks)) last++;
  let from = $pos.start();
  for (let i = 0; i < first; i++) from += parent.child(i).nodeSize;
  let to = from;
  for (let i = first; i <= last; i++) to += parent.child(i).nodeSize;
  return { from, to, mark };
}

function linkOf(node: Node | null): Mark | undefined {
  return node?.marks.find((mark) => mark.type === schema.marks["link"]);
}

/** The Markdown after a link's text for `href` with the link's title. */
export function linkClose(href: string, title: string): string {
  const destination = /[\s()<>]/.test(href) || href === "" ? `<${href.replace(/[<>]/g, (c) => `\\${c}`)}>` : href;
  return title ? `](${destination} "${title.replace(/["\\]/g, (c) => `\\${c}`)}")` : `](${destination})`;
}

/** The edit that gives the link over `range` the address `href`. */
export function setLinkHref(state: EditorState, range: LinkRange, href: string): Transaction {
  const { title } = range.mark.attrs as { title: string };
  const mark = schema.marks["link"]!.create({ href, title, close: linkClose(href, title) });
  return state.tr.removeMark(range.from, range.to, range.mark).addMark(range.from, range.to, mark);
}

class LinkBar {
  private readonly bar: HTMLElement;
  private readonly field: HTMLInputElement;
  private range: LinkRange | null = null;

  constructor(
    private readonly view: EditorView,
    options: LinkOptions,
  ) {
    this.bar = document.createElement("div");
    this.bar.className = "kb-link-bar";
    this.bar.hidden = true;
    this.field = document.createElement("input");
    this.field.className = "kb-field";
    this.field.type = "url";
    this.field.setAttribute("aria-label", options.texts.address);
    this.field.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.commit();
        view.focus();
      } else if (event.key === "Escape") {
        event.preventDefault();
        view.focus();
      }
    });
    this.field.addEventListener("change", () => this.commit());
    const open = document.createElement("button");
    open.type = "button";
    open.textContent = options.texts.open;
    open.addEventListener("click", () => {
      if (this.range) options.open(this.range.mark.attrs["href"]);
    });
    this.bar.append(this.field, open);
    view.dom.parentNode?.appendChild(this.bar);
    this.update(view);
  }

  private commit(): void {
    const range = this.range;
    if (!range || !this.view.editable || this.field.value === range.mark.attrs["href"]) return;
    this.view.dispatch(setLinkHref(this.view.state, range, this.field.value));
  }

  update(view: EditorView): void {
    const { selection } = view.state;
    const found = linkAt(view.state, selection.from);
    // A selection reaching past the link shows no bar.
    const range = found && selection.to <= found.to ? found : null;
    this.range = range;
    if (!range) {
      this.bar.hidden = true;
      return;
    }
    if (document.activeElement !== this.field) this.field.value = range.mark.attrs["href"];
    this.field.readOnly = !view.editable;
    this.bar.hidden = false;
    const start = view.coordsAtPos(range.from);
    const box = (this.bar.offsetParent ?? view.dom).getBoundingClientRect();
    const parent = this.bar.parentElement;
    this.bar.style.left = `${start.left - box.left + (parent?.scrollLeft ?? 0)}px`;
    this.bar.style.top = `${start.bottom - box.top + (parent?.scrollTop ?? 0) + 4}px`;
  }

  destroy(): void {
    this.bar.remove();
  }
}

/** The link bar, and Ctrl (Cmd) and a click on a link to open it. */
export function links(options: LinkOptions): Plugin {
  return new Plugin({
    view: (view) => new LinkBar(view, options),
    props: {
      handleClick(view, pos, event) {
        if (!(event.ctrlKey || event.metaKey)) return false;
        const range = linkAt(view.state, pos);
        if (!range) return false;
        options.open(range.mark.attrs["href"]);
        return true;
      },
    },
  });
}
