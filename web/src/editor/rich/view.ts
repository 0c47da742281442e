// The writing view: ProseMirror over the block map. The writer's transactions become
// changes of the blocks they touched; changes from elsewhere, an undo among them, rebuild
// only the blocks whose source changed. Its undo keys step the document's one history.
import { ChangeSet, Text } from "@codemirror/state";
import type { Node } from "prosemirror-model";
import { keymap } from "prosemirror-keymap";
import { EditorState, type Plugin, TextSelection, type Transaction } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { type Hyphenator, hyphenator } from "../../typography/hyphenation";
import { pastedText } from "../changes";
import { writingClipboard } from "../clipboard/writing";
import { CodeView, codeColours, type CodeTexts } from "../code/writing";
import { codeKeys } from "./code-keys";
import { CompositionHold } from "../composition";
import type { Made } from "../undo";
import { isAlone } from "./alone";
import { BlockMap } from "./blockmap";
import type { Blocks } from "./build";
import { blockIndexAt, blockStart, chunkKeys, chunkSizes } from "./chunks";
import { furniture } from "./furniture";
import { pastedUrl, ruleKeys, writingRules } from "./input-rules";
import { links, type LinkTexts } from "./links";
import { opening, Rest } from "./opening";
import { TaskView } from "./tasks";
import { QuoteView, TocView } from "./rendered";
import { schema } from "./schema";
import { edgeKeys, sight } from "./sight";
import { documentDefinitions, shownFormulas, SourceView, sourceAtoms } from "./sources";
import { tableKeys } from "./tables";
import { type TypeChoices, type Typesetting, typesetting } from "./typography";
import "./writing.css";

/** The interface texts the view shows. */
export interface WritingTexts extends LinkTexts {
  /** The title of each alert kind ("note", "tip", "important", "warning", "caution"). */
  alerts: Readonly<Record<string, string>>;
  /** The accessible name of a table of contents. */
  toc: string;
  /** The accessible name of a task's box, which its state completes ("Done", ticked or not). */
  task?: string;
  /** The accessible name of the field that opens over a formula, HTML or other kept source. */
  source?: string;
  /** The texts of a code block's language picker. */
  code: CodeTexts;
  /** The line under the first stretch of a long text while the rest is built. */
  loading?: string;
}

export interface WritingOptions {
  text: string;
  readOnly: boolean;
  label: string;
  /** The view's own change of the text, made as `made` says. */
  onChange(change: ChangeSet, made: Made): void;
  /** The writer's undo (or redo, `again`): the document's history steps; false without a step. */
  onUndo(again: boolean): boolean;
  /** The features' keys (see plugins.ts), ahead of the view's base keys. */
  keys?: readonly Plugin[];
  /** The features' other plugins, after the view's links and furniture, ahead of its typesetting and clipboard. */
  plugins?: readonly Plugin[];
  texts: WritingTexts;
  /** Opens a link outside the application. */
  openLink(url: string): void;
  /** The document's language tag, whose typography the view shows (none without one). */
  language?: string;
  /** The spacing step of the settings (the default step without one). */
  spacing?: number;
  /** The writer's typesetting choices (no hyphens and the Spanish marks without them). */
  typeChoices?: TypeChoices;
  /** Whether the text runs in vertical lines, where its language allows them (horizontal without). */
  vertical?: boolean;
  /** Stops the building of a view no longer wanted (see `WritingView.create`). */
  signal?: AbortSignal;
}

export class WritingView {
  readonly view: EditorView;
  /** The source and its blocks' ranges, for the features' drawing over the blocks; changed by the view only. */
  readonly map: BlockMap;
  private readonly hold = new CompositionHold();
  private readonly typeset: Typesetting;
  // How the last own change was made, for the history.
  private made: Made = {};

  /**
   * A view whose language's hyphenation patterns are loaded before its text is set, so that
   * the text is set once (a view made directly sets it again when they arrive), and whose
   * document is built in steps, the page answering meanwhile: a long text shows its first
   * stretch at once and the rest joins it once built (see `whole`). Rejects with the reason
   * of `options.signal` once it is aborted.
   */
  static async create(parent: HTMLElement, options: WritingOptions): Promise<WritingView> {
    const first = opening(options.text);
    const [patterns, map] = await Promise.all([
      hyphenator(options.language ?? "")?.catch(() => undefined),
      first ? BlockMap.ofBlocks(first.text, first.blocks) : BlockMap.inSteps(options.text, () => nextTask(options.signal)),
    ]);
    options.signal?.throwIfAborted();
    return new WritingView(parent, options, patterns, map, first?.rest);
  }

  /** Resolves once the whole text is in the view; rejects as `create` does. */
  readonly whole: Promise<void>;
  // The rest of a long text while it is built, and the line that says so after the view.
  private rest: Rest | null = null;
  private restLine: HTMLElement | null = null;

  /** A view of `options.text`, or of a first stretch `map` of it followed by `rest`, which it builds. */
  constructor(
    parent: HTMLElement,
    private readonly options: WritingOptions,
    patterns?: Hyphenator,
    map = BlockMap.of(options.text),
    rest?: string,
  ) {
    this.map = map;
    const sourceTexts = { source: options.texts.source ?? "Source", openLink: (url: string) => options.openLink(url) };
    this.typeset = typesetting(parent, options.language ?? "", options.spacing, patterns, options.typeChoices, options.vertical);
    this.view = new EditorView(parent, {
      state: EditorState.create({
        doc: this.map.doc,
        schema,
        plugins: [
          // The input rules and their keys come first: Backspace takes a rule back, and
          // Enter after a fence's line opens the block, before any other key acts.
          writingRules,
          keymap(ruleKeys),
          pastedUrl,
          keymap(undoKeys((again) => !options.readOnly && options.onUndo(again))),
          keymap(tableKeys),
          keymap(codeKeys),
          ...(options.keys ?? []),
          keymap(chunkKeys),
          keymap(edgeKeys),
          chunkSizes,
          sight,
          links({ texts: options.texts, open: (url) => options.openLink(url) }),
          furniture(),
          sourceAtoms(),
          shownFormulas,
          codeColours(),
          ...(options.plugins ?? []),
          this.typeset.plugin,
          writingClipboard(),
        ],
      }),
      nodeViews: {
        task_marker: (node, view, getPos) => new TaskView(node, view, getPos, options.texts.task),
        math: (node, view, getPos) => new SourceView(node, view, getPos, sourceTexts),
        raw_inline: (node, view, getPos) => new SourceView(node, view, getPos, sourceTexts),
        raw_block: (node, view, getPos) => new SourceView(node, view, getPos, sourceTexts),
        blockquote: (node) => new QuoteView(node, options.texts.alerts),
        toc: (_node, view, _getPos, decorations) => new TocView(view, options.texts.toc, decorations),
        code_block: (node, view, getPos) => new CodeView(node, view, getPos, options.texts.code),
      },
      editable: () => !options.readOnly,
      attributes: { "aria-label": options.label, role: "textbox", "aria-multiline": "true", tabindex: "0", ...this.typeset.attributes },
      transformPastedText: pastedText,
      dispatchTransaction: (tr) => this.dispatch(tr),
      handleDOMEvents: {
        // The composition's last change may come before this event or just after it.
        compositionend: () => void setTimeout(() => this.view.composing || this.release()),
      },
    });
    this.whole = rest === undefined ? Promise.resolve() : this.buildRest(parent, rest);
  }

  // Builds the rest of a long text after its first stretch, the view saying so meanwhile,
  // and joins each stretch of it to the document in one step outside the undo history.
  private buildRest(parent: HTMLElement, text: string): Promise<void> {
    this.view.dom.setAttribute("aria-busy", "true");
    this.view.dom.classList.add("kb-opening");
    const line = parent.appendChild(document.createElement("p"));
    line.className = "kb-writing-rest";
    line.textContent = this.options.texts.loading ?? "";
    this.restLine = line;
    const join = (blocks: Blocks, stretch: string, last: boolean) => {
      if (last) {
        this.rest = null;
        this.ended();
      }
      this.replaceDoc(this.map.join(stretch, blocks));
    };
    const before = () => ({ shown: this.map.text.length, definitions: documentDefinitions(this.view.state) });
    this.rest = new Rest(text, () => nextTask(this.options.signal), before, join);
    return this.rest.joined;
  }

  // The view no longer waits for a rest.
  private ended(): void {
    this.view.dom.removeAttribute("aria-busy");
    this.view.dom.classList.remove("kb-opening");
    this.restLine?.remove();
    this.restLine = null;
  }

  private dispatch(tr: Transaction): void {
    this.view.updateState(this.view.state.apply(tr));
    if (!tr.docChanged || tr.getMeta(ELSEWHERE)) return;
    // A composition's changes are one typing, released when it ends.
    this.made = this.view.composing ? {} : madeBy(tr);
    if (!this.view.composing) this.release();
  }

  // The view's own change since the last one sent, and a change from elsewhere held meanwhile.
  private release(): void {
    const { own, elsewhere } = this.hold.release(this.map.update(this.view.state.doc));
    if (own) this.options.onChange(this.rest ? withRest(own, this.rest.current.length) : own, this.made);
    if (elsewhere) this.applyNow(elsewhere);
  }

  /**
   * A change made elsewhere (another view, a reload, an undo): the blocks it met are built
   * again; after the composition when the writer is composing. The caret goes to the end of
   * an undo's or redo's change (`fromHistory`), in sight.
   */
  apply(change: ChangeSet, fromHistory = false): void {
    const shown = this.rest ? this.shownPart(change, this.rest) : change;
    if (!shown) return;
    if (this.view.composing) this.hold.elsewhere(shown);
    else this.applyNow(shown, fromHistory);
  }

  /**
   * The part of a change made elsewhere to the whole text that falls in the first stretch
   * of a text whose rest is still built, as a change of the stretch; null when it reached
   * the rest, which it is then taken into. A change beyond the stretch's last block goes to
   * the rest, built again; one across both opens the new text afresh.
   */
  private shownPart(change: ChangeSet, rest: Rest): ChangeSet | null {
    const end = this.map.ranges.at(this.map.ranges.length - 1)?.to ?? 0;
    const length = this.map.text.length;
    let inStretch = true;
    let inRest = true;
    change.iterChangedRanges((from, to) => {
      if (to > end) inStretch = false;
      if (from < length) inRest = false;
    });
    if (inStretch) return ChangeSet.of(changesOf(change), length, "\n");
    const text = change.apply(this.map.text.append(Text.of(rest.current.split("\n")))).toString();
    if (inRest) {
      rest.retext(text.slice(length));
      return null;
    }
    const first = opening(text);
    if (first) rest.retext(first.rest);
    else {
      rest.stop();
      this.rest = null;
      this.ended();
    }
    this.show(first?.text ?? text);
    return null;
  }

  private applyNow(change: ChangeSet, fromHistory = false): void {
    this.show(change.apply(this.map.text).toString(), fromHistory);
  }

  // Shows the map's new text: the blocks whose source changed are built again.
  private show(text: string, caret = false): void {
    this.replaceDoc(this.map.retext(text), caret);
  }

  // Puts the map's new document in the view in one step, made elsewhere, the parts it
  // shares with the shown one at either end kept; with `caret`, the caret at the end of
  // what changed, in sight.
  private replaceDoc(doc: Node, caret = false): void {
    const before = this.view.state.doc;
    const start = doc.content.findDiffStart(before.content);
    if (start === null) return;
    let { a: endNew, b: endOld } = doc.content.findDiffEnd(before.content) ?? { a: doc.content.size, b: before.content.size };
    // The two ends may overlap where the texts repeat: move both back to the start.
    if (endNew < start) [endNew, endOld] = [start, endOld + start - endNew];
    if (endOld < start) [endNew, endOld] = [endNew + start - endOld, start];
    const tr = this.view.state.tr.replace(start, endOld, doc.slice(start, endNew));
    tr.setMeta(ELSEWHERE, true);
    if (caret) tr.setSelection(TextSelection.near(tr.doc.resolve(tr.mapping.map(endOld)), -1)).scrollIntoView();
    this.view.dispatch(tr);
    this.map.doc = this.view.state.doc;
  }

  /** The position just inside the top-level block whose source holds the text offset `offset`. */
  positionOf(offset: number): number {
    const doc = this.view.state.doc;
    const index = this.map.ranges.indexAt(offset);
    return index < 0 ? doc.content.size : blockStart(doc, index) + 1;
  }

  /**
   * The source offsets of the positions [from, to): exact when the selected text occurs once
   * in the source of the one block it lies in, otherwise the whole blocks it touches.
   */
  sourceRange(from: number, to: number): { from: number; to: number } {
    const doc = this.view.state.doc;
    const first = this.blockAt(from);
    const last = this.blockAt(Math.max(from, to - 1));
    const start = this.map.ranges.at(first)?.from ?? this.map.text.length;
    const end = this.map.ranges.at(last)?.to ?? this.map.text.length;
    const selected = doc.textBetween(from, to, "\n", "\uFFFC");
    if (first === last && selected !== "") {
      const source = this.map.text.sliceString(start, end);
      const at = source.indexOf(selected);
      if (at >= 0 && source.indexOf(selected, at + 1) < 0) return { from: start + at, to: start + at + selected.length };
    }
    return from === to ? { from: start, to: start } : { from: start, to: end };
  }

  // The index of the top-level block that holds position `pos`, the last one past the end.
  private blockAt(pos: number): number {
    return Math.max(0, Math.min(blockIndexAt(this.view.state.doc, pos), this.map.ranges.length - 1));
  }

  /** Spaces the text by the spacing step `step`. */
  setSpacing(step: number): void {
    this.typeset.setStep(step);
  }

  /** Sets the text by the writer's new typesetting choices. */
  setTypeChoices(choices: TypeChoices): void {
    this.typeset.choose(this.view, choices);
  }

  /** Sets the text in vertical lines, where its language allows them, or in horizontal ones. */
  setVertical(on: boolean): void {
    this.typeset.setVertical(this.view, on);
  }

  destroy(): void {
    this.rest?.stop();
    this.restLine?.remove();
    this.view.destroy();
    this.typeset.sheet.remove();
  }
}

const ELSEWHERE = "kimbet:elsewhere";

// The undo and redo keys, running `step` (redo: `again`); the page's own undo never acts on the text.
const undoKeys = (step: (again: boolean) => boolean): Record<string, () => boolean> => ({
  "Mod-z": () => step(false) || true,
  "Mod-Shift-z": () => step(true) || true,
  "Mod-y": () => step(true) || true,
});

// How the writer made the change of `tr`: pasted, dropped or cut (each a step of its own),
// a step of its own by its mark, or typed.
function madeBy(tr: Transaction): Made {
  const ui = tr.getMeta("uiEvent") as string | undefined;
  const event = ui === "paste" ? "input.paste" : ui === "drop" ? "input.drop" : ui === "cut" ? "delete.cut" : undefined;
  return { ...(event ? { event } : {}), ...(isAlone(tr) ? { alone: true } : {}) };
}

// The changes of `change` in order, as a list a change set is made of.
function changesOf(change: ChangeSet): Array<{ from: number; to: number; insert: Text }> {
  const changes: Array<{ from: number; to: number; insert: Text }> = [];
  change.iterChanges((from, to, _fromB, _toB, insert) => void changes.push({ from, to, insert }));
  return changes;
}

// A change of a first stretch as the change of the whole text, its rest of `rest` units after it.
const withRest = (change: ChangeSet, rest: number) => ChangeSet.of(changesOf(change), change.length + rest, "\n");

// The waits of `nextTask` in order, and the channels they go through, held here: a channel
// nothing holds may be collected with its message still on its way, and its wait would never
// end. Two channels take turns, since a port may deliver a message posted to it while it is
// delivering its own, in the same task, and then nothing else runs until the build is done.
const waits: Array<() => void> = [];
const channels = [new MessageChannel(), new MessageChannel()];
for (const channel of channels) channel.port1.onmessage = () => waits.shift()?.();
let turn = 0;

// Resolves in a task of its own, after what the page has waiting; rejects once `signal` is aborted.
function nextTask(signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    waits.push(() => (signal?.aborted ? reject(signal.reason) : resolve()));
    turn = 1 - turn;
    channels[turn]!.port2.postMessage(null);
  });
}
