// The source view: CodeMirror over one document's text. The editor's text equals the
// core's unit for unit: lines split at LF only, so a lone CR stays a character. Its own
// edits go to the document road; changes from elsewhere come in outside its undo history.
import { history, historyKeymap } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import { Language, LanguageSupport, syntaxHighlighting } from "@codemirror/language";
import { Annotation, type ChangeSet, EditorState, Transaction } from "@codemirror/state";
import { EditorView, keymap, lineNumbers } from "@codemirror/view";
import { drawSource, sourceAuthorship } from "../authorship/source";
import type { PictureInput } from "../images/input";
import { sourcePictures } from "../images/source";
import type { Span } from "../services/requests.gen";
import { pastedText } from "./changes";
import { CompositionHold } from "./composition";
import { sourceFindMarks } from "./find-marks";
import { sourceDefaults, sourceFormat } from "./format/source";
import { markdownExtensions } from "./markdown";
import { SectionedParser } from "./sections";
import { sourceStructure } from "./structure/source";
import { sourceStyle } from "./syntax/style";

/** The dialect with its editing commands, parsed in sections so that a key costs no parse of the whole text. */
const sourceMarkdown = (() => {
  // The structure keys are this view's own (see structure/source.ts).
  const support = markdown({ extensions: markdownExtensions, addKeymap: false });
  const { data, parser } = support.language;
  return new LanguageSupport(new Language(data, new SectionedParser(parser), [], "markdown"), support.support);
})();

/** Marks transactions that carry a change made elsewhere. */
const fromElsewhere = Annotation.define<boolean>();

export interface SourceOptions {
  text: string;
  readOnly: boolean;
  wrap: boolean;
  /** The view's own change of the text. */
  onChange(change: ChangeSet): void;
  /** Where pasted and dropped pictures go. */
  pictures?: PictureInput;
}

export class SourceView {
  readonly view: EditorView;
  private readonly hold = new CompositionHold();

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
          options.pictures ? sourcePictures(options.pictures) : [],
          lineNumbers(),
          history(),
          sourceStructure,
          keymap.of([...sourceDefaults, ...historyKeymap]),
          sourceFormat,
          sourceMarkdown,
          syntaxHighlighting(sourceStyle),
          sourceAuthorship,
          sourceFindMarks,
          options.wrap ? EditorView.lineWrapping : [],
          EditorView.perLineTextDirection.of(true),
          EditorView.contentAttributes.of({ "aria-label": "Markdown source" }),
          EditorView.updateListener.of((update) => {
            for (const tr of update.transactions) {
              if (tr.docChanged && !tr.annotation(fromElsewhere)) this.hold.own(tr.changes);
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
   * A change made elsewhere (another view, a reload): applied outside the undo history, after
   * the composition when the writer is composing. An `undoable` one (a restore the writer
   * asked for) becomes a step of the undo history, unless it has to wait for a composition.
   */
  apply(change: ChangeSet, undoable = false): void {
    if (this.view.compositionStarted) this.hold.elsewhere(change);
    else this.applyNow(change, undoable);
  }

  private applyNow(change: ChangeSet, undoable = false): void {
    this.view.dispatch({
      changes: change,
      annotations: [fromElsewhere.of(true), Transaction.addToHistory.of(undoable)],
    });
  }

  /** Marks the assistant's `spans` (offsets of this text, in order) in place of those marked before. */
  drawAuthorship(spans: readonly Span[]): void {
    drawSource(this.view, spans);
  }

  private release(): void {
    const { own, elsewhere } = this.hold.release();
    if (own) this.options.onChange(own);
    if (elsewhere) this.applyNow(elsewhere);
  }

  destroy(): void {
    this.view.destroy();
  }
}
