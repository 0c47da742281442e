// The selection toolbar of the writing view: over a selection, buttons for the inline
// formats, the link and the heading levels, each showing whether it applies to the
// selection. The "selectionToolbar" setting says when it shows: "auto" for a selection
// made with the pointer (not one made with keys), "always" for any, "never" not at all.
// It stays inside the window, above the selection, or below it where the view's top leaves
// no room above.
import { AllSelection, type EditorState, Plugin, TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { t } from "../../i18n";
import { settings } from "../../stores/settings";
import { headingLevel, type Format, FORMATS } from "./list";
import { markActive, MARK_OF } from "./writing";
import { runWritingFormat } from "./writing-view";
import { linkAt } from "../rich/links";
import "./toolbar.css";

const BUTTONS: readonly Format[] = [
  "bold",
  "italic",
  "code",
  "strike",
  "highlight",
  "link",
  "heading1",
  "heading2",
  "heading3",
  "heading4",
  "heading5",
  "heading6",
];
const TITLES = new Map(FORMATS.map((spec) => [spec.format, spec.titleKey]));
// The groups the buttons stand in, by the first of each.
const GROUP_STARTS = new Set<Format>(["link", "heading1"]);
const GAP = 8;
const EDGE = 4;

const SVG = "http://www.w3.org/2000/svg";

// A button's face: a letter styled as the format, or for the link two chain links.
function face(format: Format): globalThis.Node {
  const level = headingLevel(format);
  if (level > 0) return document.createTextNode(`H${level}`);
  if (format === "link") {
    const svg = document.createElementNS(SVG, "svg");
    for (const [name, value] of Object.entries({
      viewBox: "0 0 16 16",
      width: "15",
      height: "15",
      fill: "none",
      stroke: "currentColor",
      "stroke-width": "1.6",
      "stroke-linecap": "round",
      "aria-hidden": "true",
    })) {
      svg.setAttribute(name, value);
    }
    const path = document.createElementNS(SVG, "path");
    path.setAttribute("d", "M6.5 9.5l3-3M7 4.5l1-1a2.5 2.5 0 0 1 3.5 3.5l-1 1M9 11.5l-1 1a2.5 2.5 0 0 1-3.5-3.5l1-1");
    svg.append(path);
    return svg;
  }
  return document.createTextNode({ bold: "B", italic: "I", code: "</>", strike: "S", highlight: "A" }[format as keyof typeof MARK_OF] ?? "");
}

// Whether `format` applies to the whole selection already.
function active(state: EditorState, format: Format): boolean {
  const level = headingLevel(format);
  if (level > 0) {
    const { $from, $to } = state.selection;
    return $from.sameParent($to) && $from.parent.type.name === "heading" && $from.parent.attrs["level"] === level;
  }
  if (format === "link") {
    const found = linkAt(state, state.selection.from);
    return !!found && state.selection.to <= found.to;
  }
  return markActive(state, format as keyof typeof MARK_OF);
}

class Toolbar {
  private readonly bar: HTMLElement;
  private readonly buttons = new Map<Format, HTMLButtonElement>();
  /** How the selection was last changed: by the pointer or by keys. */
  private byPointer = false;
  /** A pointer button is down in the view: a selection is being made. */
  private dragging = false;

  constructor(private readonly view: EditorView) {
    this.bar = document.createElement("div");
    this.bar.className = "kb-selection-toolbar";
    this.bar.setAttribute("role", "toolbar");
    this.bar.hidden = true;
    for (const format of BUTTONS) {
      if (GROUP_STARTS.has(format)) this.bar.append(Object.assign(document.createElement("span"), { className: "kb-toolbar-gap" }));
      const button = document.createElement("button");
      button.type = "button";
      button.className = `kb-toolbar-${format}`;
      button.append(face(format));
      // The selection and the focus stay in the text.
      button.addEventListener("mousedown", (event) => event.preventDefault());
      button.addEventListener("click", () => {
        runWritingFormat(this.view, format);
        this.update(this.view);
      });
      this.buttons.set(format, button);
      this.bar.append(button);
    }
    // In the view's region of the page, over its text.
    (view.dom.parentElement ?? document.body).append(this.bar);
    view.dom.addEventListener("mousedown", this.pointerDown);
    view.dom.addEventListener("keydown", this.keyDown);
    view.dom.addEventListener("blur", this.hide);
    document.addEventListener("mouseup", this.pointerUp);
    document.addEventListener("scroll", this.moved, true);
    addEventListener("resize", this.moved);
  }

  private readonly pointerDown = () => {
    this.byPointer = true;
    this.dragging = true;
    this.hide();
  };

  private readonly pointerUp = () => {
    if (!this.dragging) return;
    this.dragging = false;
    this.update(this.view);
  };

  // A key that moves the selection makes it the keys' (a format's binding leaves it as it is).
  private readonly keyDown = (event: KeyboardEvent) => {
    if (!/^(Arrow|Home|End|Page)/.test(event.key) && !((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "a")) return;
    this.byPointer = false;
  };

  // Each key typed asks the bar to hide: it touches the page only when it shows.
  private readonly hide = () => {
    if (!this.bar.hidden) this.bar.hidden = true;
  };

  private readonly moved = () => {
    if (!this.bar.hidden) this.place();
  };

  private wanted(state: EditorState): boolean {
    const mode = settings.value?.selectionToolbar ?? "auto";
    const { selection } = state;
    if (mode === "never" || this.dragging || selection.empty || !this.view.editable || !this.view.hasFocus()) return false;
    if (!(selection instanceof TextSelection || selection instanceof AllSelection)) return false;
    if (selection.$from.parent.type.spec.code && selection.$from.sameParent(selection.$to)) return false;
    return mode === "always" || this.byPointer;
  }

  update(view: EditorView): void {
    if (!this.wanted(view.state)) return this.hide();
    this.bar.setAttribute("aria-label", t("ui.formatToolbar"));
    for (const [format, button] of this.buttons) {
      const name = t(TITLES.get(format)!);
      button.setAttribute("aria-label", name);
      button.title = name;
      button.setAttribute("aria-pressed", String(active(view.state, format)));
    }
    this.bar.hidden = false;
    this.place();
  }

  // Above the selection, centred on it when it stands on one line; below it where there is
  // no room above it in the view; across, inside the view and the window. The bar stands in
  // the view's scrolling box, whose own coordinates it takes.
  private place(): void {
    const { from, to } = this.view.state.selection;
    const start = this.view.coordsAtPos(from);
    const end = this.view.coordsAtPos(to);
    const host = this.bar.parentElement!;
    const box = host.getBoundingClientRect();
    const { width, height } = this.bar.getBoundingClientRect();
    const [leftmost, rightmost] = [Math.max(EDGE, box.left + EDGE), Math.min(innerWidth, box.right) - width - EDGE];
    const oneLine = Math.abs(start.top - end.top) < 2;
    const middle = oneLine ? (start.left + end.left) / 2 : start.left;
    const left = Math.max(leftmost, Math.min(middle - width / 2, rightmost));
    const ceiling = Math.max(EDGE, box.top);
    const above = Math.min(start.top, end.top) - height - GAP;
    const below = above < ceiling;
    const top = below ? Math.min(Math.max(start.bottom, end.bottom) + GAP, Math.min(innerHeight, box.bottom) - height - EDGE) : above;
    this.bar.style.left = `${left - box.left + host.scrollLeft}px`;
    this.bar.style.top = `${Math.max(ceiling, top) - box.top + host.scrollTop}px`;
    this.bar.classList.toggle("kb-toolbar-below", below);
  }

  destroy(): void {
    this.view.dom.removeEventListener("mousedown", this.pointerDown);
    this.view.dom.removeEventListener("keydown", this.keyDown);
    this.view.dom.removeEventListener("blur", this.hide);
    document.removeEventListener("mouseup", this.pointerUp);
    document.removeEventListener("scroll", this.moved, true);
    removeEventListener("resize", this.moved);
    this.bar.remove();
  }
}

/** The selection toolbar, as the "selectionToolbar" setting has it. */
export const selectionToolbar = new Plugin({ view: (view) => new Toolbar(view) });
