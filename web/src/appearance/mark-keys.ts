// Markdown's marks on Cyrillic and Thai keyboard layouts: those layouts put letters, their
// own figures or other signs where a Latin layout has ` ~ # * > | and the rest, so a writer
// would switch layouts for every mark. While the setting is on and such a layout is in use,
// a key there that types a character of the layout's own (not one of the Latin layout's
// characters, which the writer may need there) types the Latin layout's mark in the
// editors, through the view's own typing (its input rules and bracket handling run as for
// a typed mark). The bracket keys and the unshifted ones that carry common letters on these
// layouts (х, ъ, บ, ล, ข, ช) keep them: links and pictures have their own commands.
import type { Extension } from "@codemirror/state";
import { EditorView as SourceEditor } from "@codemirror/view";
import { Plugin } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";

/** Whether the setting is on now. */
export type MarkKeysReader = () => boolean;

// The mark a Latin (US) layout gives at each key, unshifted and shifted.
const MARKS: Readonly<Record<string, readonly [string | null, string | null]>> = {
  Backquote: ["`", "~"],
  Digit1: [null, "!"],
  Digit3: [null, "#"],
  Digit4: [null, "$"],
  Digit8: [null, "*"],
  Digit9: [null, "("],
  Digit0: [null, ")"],
  Minus: [null, "_"],
  Equal: [null, "+"],
  Backslash: ["\\", "|"],
  Period: [null, ">"],
};

const CYRILLIC_OR_THAI = /^[\u0400-\u052F\u0E00-\u0E7F]$/u;
const ASCII = /^[\x00-\x7F]$/u;

/**
 * Follows which layout is in use from the letter keys pressed (a layout switch shows in
 * the next letter typed), and answers the mark a key press should type instead of what
 * the layout gives, or null.
 */
export class MarkKeys {
  private inUse = false;

  constructor(private readonly on: MarkKeysReader) {}

  markOf(event: KeyboardEvent): string | null {
    if (event.isComposing || event.ctrlKey || event.altKey || event.metaKey || [...event.key].length !== 1) return null;
    if (event.code.startsWith("Key")) this.inUse = CYRILLIC_OR_THAI.test(event.key);
    const mark = MARKS[event.code]?.[event.shiftKey ? 1 : 0] ?? null;
    return mark !== null && !ASCII.test(event.key) && this.inUse && this.on() ? mark : null;
  }
}

/** The source view's keys, typing the marks as its own typing does. */
export function sourceMarkKeys(keys: MarkKeys): Extension {
  return SourceEditor.domEventHandlers({
    keydown(event, view) {
      const mark = keys.markOf(event);
      if (mark === null || view.state.readOnly) return false;
      event.preventDefault();
      const { from, to } = view.state.selection.main;
      const typed = () => view.state.update(view.state.replaceSelection(mark), { userEvent: "input.type", scrollIntoView: true });
      if (!view.state.facet(SourceEditor.inputHandler).some((handler) => handler(view, from, to, mark, typed))) view.dispatch(typed());
      return true;
    },
  });
}

/** The writing view's keys, typing the marks through its input rules. */
export function writingMarkKeys(keys: MarkKeys): Plugin {
  return new Plugin({
    props: {
      handleKeyDown(view: EditorView, event: KeyboardEvent) {
        const mark = keys.markOf(event);
        if (mark === null || !view.editable) return false;
        const { from, to } = view.state.selection;
        const typed = () => view.state.tr.insertText(mark, from, to);
        if (!view.someProp("handleTextInput", (handle) => handle(view, from, to, mark, typed))) view.dispatch(typed().scrollIntoView());
        return true;
      },
    },
  });
}
