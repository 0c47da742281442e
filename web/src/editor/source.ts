// The source view: CodeMirror over one document's text. The editor's text equals the
// core's unit for unit: lines split at LF only, so a lone CR stays a character. Its own
// edits go to the document road; its undo keys step the document's one history (a view of
// no document, the text of an import, keeps its own).
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import { Language, LanguageSupport, syntaxHighlighting } from "@codemirror/language";
import { classHighlighter } from "@lezer/highlight";
import { Annotation, type ChangeSet, Compartment, EditorState, type Extension, Transaction } from "@codemirror/state";
import { EditorView, keymap, lineNumbers } from "@codemirror/view";
import { endOfChange, pastedText } from "./changes";
import { languages } from "./code/languages";
import { CompositionHold } from "./composition";
import { listLineDirections } from "./line-direction";
import "./code/code.css";
import { markdownExtensions } from "./markdown";
import { SectionedParser } from "./sections";
import type { Made } from "./undo";
import { sourceStyle } from "./syntax/style";

// "Mod-i" climbs the syntax tree up to the whole text, the next key typed replacing it; it
// and "Shift-Mod-k" (delete the line) are the window's format commands (italic, inline code).
const TAKEN = new Set(["Mod-i", "Shift-Mod-k"]);

/** The view's own editing keys: the editor's default keymap, less the bindings above. */
const ownKeys = defaultKeymap.filter((binding) => !TAKEN.has(binding.key ?? ""));

/** The dialect with its editing commands, parsed in sections so that a key costs no parse of the whole text. */
const sourceMarkdown = (() => {
  // Without the dialect's keys: Enter and the list keys are a feature's, added to the view.
  // Fenced code is read in the language its fence names, loaded when a fence first names it.
  const support = markdown({ extensions: markdownExtensions, addKeymap: false, codeLanguages: languages });
  const { data, parser } = support.language;
  return new LanguageSupport(new Language(data, new SectionedParser(parser), [], "markdown"), support.support);
})();

/** The undo and redo keys, running `step` (redo: `again`); the page's own undo never acts on the text. */
const undoKeys = (step: (again: boolean) => boolean) => [
  { key: "Mod-z", run: () => step(false), preventDefault: true },
  { key: "Mod-Shift-z", run: () => step(true), preventDefault: true },
  { key: "Mod-y", run: () => step(true), preventDefault: true },
];

// The view's undo keys: the document's history, or the view's own.
function undoing({ onUndo, readOnly }: SourceOptions): Extension {
  if (!onUndo) return [history(), keymap.of([...ownKeys, ...historyKeymap])];
  return keymap.of([...ownKeys, ...undoKeys((again) => !readOnly && onUndo(again))]);
}

/** Marks transactions that carry a change made elsewhere. */
const fromElsewhere = Annotation.define<boolean>();

export interface SourceOptions {
  text: string;
  readOnly: boolean;
  wrap: boolean;
  /** The view's own change of the text, made as `made` says. */
  onChange(change: ChangeSet, made: Made): void;
  /**
   * The writer's undo (or redo, `again`): the document's history steps; false without a step.
   * Without it, the view keeps a history of its own.
   */
  onUndo?(again: boolean): boolean;
  /** The features' extensions (see plugins.ts), after the view's own highlighting. */
  extensions?: Extension;
}

export class SourceView {
  readonly view: EditorView;
  private readonly hold = new CompositionHold();
  private readonly wrapping = new Compartment();
  // How the last of the own changes held was made.
  private made: Made = {};

  constructor(
    parent: HTMLElement,
    private readonly options: SourceOptions,
  ) {
    this.view = new EditorView({
      parent,
      state: EditorState.create({
        doc: options.text,
        extensions: [
          EditorState.lineSeparator.of("\n"),
          EditorState.readOnly.of(options.readOnly),
          EditorView.clipboardInputFilter.of(pastedText),
          lineNumbers(),
          undoing(options),
          sourceMarkdown,
          syntaxHighlighting(sourceStyle),
          // The classes a code block's colours take, as in the writing view.
          syntaxHighlighting(classHighlighter),
          options.extensions ?? [],
          this.wrapping.of(options.wrap ? EditorView.lineWrapping : []),
          EditorView.perLineTextDirection.of(true),
          listLineDirections,
          EditorView.contentAttributes.of({ "aria-label": "Markdown source" }),
          EditorView.updateListener.of((update) => {
            for (const tr of update.transactions) {
              if (!tr.docChanged || tr.annotation(fromElsewhere)) continue;
              this.hold.own(tr.changes);
              this.made = { event: tr.annotation(Transaction.userEvent) };
            }
            if (!update.view.compositionStarted) this.release();
          }),
          // The composition's last change may come before this event or just after it.
          EditorView.domEventHandlers({
            compositionend: () => void setTimeout(() => this.view.compositionStarted || this.release()),
          }),
        ],
      }),
    });
  }

  /**
   * A change made elsewhere (another view, a reload, an undo), after the composition when the
   * writer is composing; the caret goes to the end of an undo's or redo's change (`fromHistory`).
   */
  apply(change: ChangeSet, fromHistory = false): void {
    if (this.view.compositionStarted) this.hold.elsewhere(change);
    else this.applyNow(change, fromHistory);
  }

  private applyNow(change: ChangeSet, fromHistory = false): void {
    this.view.dispatch({
      changes: change,
      annotations: fromElsewhere.of(true),
      ...(fromHistory ? { selection: { anchor: endOfChange(change) }, scrollIntoView: true } : {}),
    });
  }

  private release(): void {
    const { own, elsewhere } = this.hold.release();
    if (own) this.options.onChange(own, this.made);
    if (elsewhere) this.applyNow(elsewhere);
  }

  /** Wraps long lines at the view's width, or lets them run. */
  setWrap(wrap: boolean): void {
    this.view.dispatch({ effects: this.wrapping.reconfigure(wrap ? EditorView.lineWrapping : []) });
  }

  destroy(): void {
    this.view.destroy();
  }
}
