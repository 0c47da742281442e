// The Edit menu's commands, acting on what has the focus: an editor of either view, which
// binds these keys itself, or a text field. A menu choice is no key press of the writer's,
// so the page may not reach the clipboard on its own: the text goes through the shell's
// clipboard, and the editor takes it as a copy, cut or paste event, as it does from a key.
import * as tabs from "../stores/tabs";
import { readText, writeHtml, writeText } from "../services/framework";
import { register } from "./commands";

type Field = HTMLInputElement | HTMLTextAreaElement;

const isField = (element: Element | null): element is Field => element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement;

/** The editor or text field the command acts on, if one has the focus. */
function focused(): HTMLElement | null {
  const element = document.activeElement;
  if (isField(element)) return element;
  return element instanceof HTMLElement && element.isContentEditable ? element : null;
}

/** Presses `key` with Ctrl in the focused editor, which runs what it binds to it. */
function press(key: string): void {
  const target = focused();
  if (!target || isField(target)) return;
  target.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true }));
}

/** Hands the focused editor a clipboard event carrying `data`; answers the data after it. */
function clipboardEvent(target: HTMLElement, type: "copy" | "cut" | "paste", data = new DataTransfer()): DataTransfer {
  target.dispatchEvent(new ClipboardEvent(type, { clipboardData: data, bubbles: true, cancelable: true }));
  return data;
}

export async function copy(cut: boolean): Promise<void> {
  const target = focused();
  if (!target) return;
  if (isField(target)) {
    const { selectionStart: from, selectionEnd: to } = target;
    if (from === null || to === null || from === to) return;
    await writeText(target.value.slice(from, to));
    if (cut && !target.readOnly) target.setRangeText("", from, to, "end");
    return;
  }
  const data = clipboardEvent(target, cut ? "cut" : "copy");
  await carry(data.getData("text/plain"), data.getData("text/html"));
}

/** Puts what an editor's copy carries, its text and its HTML (empty: none), on the shell's clipboard. */
async function carry(text: string, html: string): Promise<void> {
  if (html) await writeHtml(html, text);
  else if (text) await writeText(text);
}

export async function paste(): Promise<void> {
  const target = focused();
  if (!target) return;
  const text = await readText().catch(() => "");
  if (!text) return;
  if (isField(target)) {
    if (!target.readOnly) target.setRangeText(text, target.selectionStart ?? 0, target.selectionEnd ?? 0, "end");
    return;
  }
  const data = new DataTransfer();
  data.setData("text/plain", text);
  clipboardEvent(target, "paste", data);
}

function selectAll(): void {
  const target = focused();
  if (isField(target)) target.select();
  else press("a");
}

export function registerEditCommands(): void {
  // Without a document there is nothing to edit: the start screen has no text of its own.
  const enabled = () => tabs.activeTab() !== undefined;
  const edit = (id: string, titleKey: string, binding: string, run: () => void | Promise<void>) =>
    register({ id, titleKey, binding, run, enabled, keyOfEditor: true });
  edit("edit.undo", "ui.undo", "mod+z", () => press("z"));
  // Both editors bind redo to Ctrl+Y as well, which needs no Shift from a pressed key.
  edit("edit.redo", "ui.redo", "mod+shift+z", () => press("y"));
  edit("edit.cut", "ui.cut", "mod+x", () => copy(true));
  edit("edit.copy", "ui.copy", "mod+c", () => copy(false));
  edit("edit.paste", "ui.paste", "mod+v", paste);
  edit("edit.selectAll", "ui.selectAll", "mod+a", selectAll);
}
