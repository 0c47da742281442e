// The link editor of both views: a small box over the selection with the link's text and
// address. Enter applies, Escape (or leaving the box) cancels; an emptied address removes
// the link. One box at a time.
import { t } from "../../i18n";
import "./link-editor.css";

export interface LinkFields {
  text: string;
  href: string;
}

export interface LinkEditorOptions {
  /** The box of what the link is over, in the window's coordinates: the box goes above it, or below near the top. */
  anchor: { left: number; top: number; bottom: number };
  initial: LinkFields;
  /** The text cannot change (the link holds more than text). */
  fixedText?: boolean;
  /** The writer's fields, on Enter or the apply button; an empty `href` asks the link away. */
  apply(fields: LinkFields): void;
  /** The box closed, applied or not: the editor takes the focus back. */
  closed(): void;
}

/**
 * The selected stretch [from, to) holding `text`, less the spaces at its ends: a link made
 * of it leaves them outside ("harbour office " links "harbour office"). A stretch of spaces
 * alone, or none, stays as it is; line breaks are never taken off.
 */
export function linkedStretch(text: string, from: number, to: number): { from: number; to: number; text: string } {
  const lead = /^[^\S\n]*/.exec(text)![0].length;
  const trail = /[^\S\n]*$/.exec(text)![0].length;
  if (lead === text.length) return { from, to, text };
  return { from: from + lead, to: to - trail, text: text.slice(lead, text.length - trail) };
}

let open: { close(): void } | null = null;

const MARGIN = 6;

/** Opens the link editor, closing one already open. */
export function editLink(options: LinkEditorOptions): void {
  open?.close();
  const box = document.createElement("div");
  box.className = "kb-link-editor";
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-label", t("ui.formatLink"));
  const form = document.createElement("form");
  box.append(form);
  const field = (labelKey: string, value: string, type: string) => {
    const label = document.createElement("label");
    const name = document.createElement("span");
    name.textContent = t(labelKey);
    const input = document.createElement("input");
    input.className = "kb-field";
    input.type = type;
    input.value = value;
    input.spellcheck = false;
    label.append(name, input);
    form.append(label);
    return input;
  };
  const text = field("ui.linkText", options.initial.text, "text");
  text.readOnly = options.fixedText ?? false;
  const href = field("ui.linkAddress", options.initial.href, "url");
  const buttons = document.createElement("div");
  buttons.className = "kb-link-editor-buttons";
  const apply = document.createElement("button");
  apply.type = "submit";
  apply.textContent = t("ui.linkApply");
  const cancel = document.createElement("button");
  cancel.type = "button";
  cancel.textContent = t("ui.cancel");
  buttons.append(apply, cancel);
  form.append(buttons);

  let closed = false;
  // Closes the box, after applying `fields` when given.
  const close = (fields?: LinkFields) => {
    if (closed) return;
    closed = true;
    open = null;
    box.remove();
    if (fields) options.apply(fields);
    options.closed();
  };
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    close({ text: text.value, href: href.value.trim() });
  });
  cancel.addEventListener("click", () => close());
  box.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    close();
  });
  box.addEventListener("focusout", (event) => {
    if (!box.contains(event.relatedTarget as globalThis.Node | null)) close();
  });
  document.body.append(box);
  place(box, options.anchor);
  (options.initial.text || text.readOnly ? href : text).focus();
  open = { close };
}

// Above the anchor, or below it where there is no room above; inside the window across.
function place(box: HTMLElement, anchor: LinkEditorOptions["anchor"]): void {
  const { width, height } = box.getBoundingClientRect();
  const above = anchor.top - height - MARGIN;
  const top = above >= MARGIN ? above : Math.min(anchor.bottom + MARGIN, innerHeight - height - MARGIN);
  const left = Math.max(MARGIN, Math.min(anchor.left, innerWidth - width - MARGIN));
  box.style.top = `${Math.max(MARGIN, top)}px`;
  box.style.left = `${left}px`;
}
