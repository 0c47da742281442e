// The writing view's typesetting: the document language's quotation marks, dashes and
// spaces, the air between CJK and Latin text, soft hyphens, emphasis marks, raised letters
// and ruby, drawn as decorations over the text, so that the view reads as the exported page
// while the document keeps the bytes the writer typed. A chunk is set when the view first
// draws it (see sight.ts), and a block again only when an edit meets it.
import type { Node } from "prosemirror-model";
import { type EditorState, Plugin, PluginKey, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { OBJECT, type RunEdit } from "../../typography/characters";
import { autospace, takesMark } from "../../typography/cjk";
import { type Hyphenator, hyphenator, softHyphenEdits } from "../../typography/hyphenation";
import { rubies } from "../../typography/ruby";
import { direction, type Rules, rules } from "../../typography/rules";
import { writingSheet } from "../../typography/sheet";
import { type Raise, raises } from "../../typography/superscript";
import { type QuoteMarks, quoteMarks, typeset } from "../../typography/typeset";
import { drawnChunks } from "./sight";

/** One block's inline content as the text passes read it, with where each character stands. */
interface Run {
  chars: string[];
  /** The document range of each character (an object's covers the whole object). */
  spans: Array<readonly [number, number]>;
  /** The index of the block's child that holds each character. */
  leaves: number[];
}

/**
 * The run of the textblock at `pos`: text as characters, each code span and inline atom as one
 * U+FFFC, a task box as nothing. With `linksWhole`, a link's text is one U+FFFC too.
 */
function gather(block: Node, pos: number, linksWhole = false): Run {
  const run: Run = { chars: [], spans: [], leaves: [] };
  // What the last object stood for: a code span or a link split over several text nodes
  // by other marks is still one object.
  let previous: string | null = null;
  let leaf = 0;
  const object = (from: number, to: number, what: string | null) => {
    const last = run.spans.length - 1;
    if (what !== null && what === previous && run.spans[last]![1] === from) run.spans[last] = [run.spans[last]![0], to];
    else {
      run.chars.push(OBJECT);
      run.spans.push([from, to]);
      run.leaves.push(leaf);
    }
    previous = what;
  };
  block.forEach((child, offset, index) => {
    leaf = index;
    const from = pos + 1 + offset;
    const to = from + child.nodeSize;
    if (!child.isText) {
      if (child.type.name !== "task_marker") object(from, to, null);
      else previous = null;
      return;
    }
    const code = child.marks.find((m) => m.type.name === "code");
    const link = linksWhole ? child.marks.find((m) => m.type.name === "link") : undefined;
    if (code || link) return object(from, to, code ? "code" : `link ${link!.attrs["href"]}`);
    previous = null;
    let at = from;
    for (const c of child.text!) {
      run.chars.push(c);
      run.spans.push([at, at + c.length]);
      run.leaves.push(index);
      at += c.length;
    }
  });
  return run;
}

/** The writer's choices of the typesetting: soft hyphens, and Spanish's opening marks. */
export interface TypeChoices {
  hyphenate: boolean;
  invertedMarks: boolean;
}

const CHOSEN_BY_DEFAULT: TypeChoices = { hyphenate: false, invertedMarks: true };

/**
 * What a view sets by: its language's rules, read once, its hyphenator once loaded, the
 * writer's choices, and whether its lines run vertically (the language allowing it).
 */
interface Setter {
  readonly rules?: Rules;
  readonly marks?: QuoteMarks;
  readonly hyphenator?: Hyphenator;
  readonly choices: TypeChoices;
  readonly vertical: boolean;
}

function setterOf(tag: string, choices: TypeChoices, hyphenator?: Hyphenator, vertical = false): Setter {
  const found = rules(tag);
  return { rules: found, marks: quoteMarks(tag), hyphenator, choices, vertical: vertical && verticalAllowed(found) };
}

/** Whether a language's rules let its text run in vertical lines. */
const verticalAllowed = (found?: Rules) => (found as { vertical?: boolean } | undefined)?.vertical === true;

const SHOWN = "kb-typeset";

// The decorations of one edit: what it adds shown beside the text, what it replaces hidden.
function decorate(run: Run, edit: RunEdit, out: Decoration[]): void {
  const typed = run.chars.slice(edit.start, edit.end);
  const shown = Array.from(edit.text);
  let head = 0;
  while (head < typed.length && head < shown.length && typed[head] === shown[head]) head++;
  let tail = 0;
  while (tail < typed.length - head && tail < shown.length - head && typed[typed.length - 1 - tail] === shown[shown.length - 1 - tail]) tail++;
  const first = edit.start + head;
  const last = edit.end - tail;
  const text = shown.slice(head, shown.length - tail).join("");
  // An insertion lands between characters; at the run's end it follows the last one.
  const at = first < run.spans.length ? run.spans[first]![0] : run.spans[run.spans.length - 1]![1];
  if (text) {
    out.push(Decoration.widget(at, () => span(text), { side: -1, key: `${SHOWN}:${text}`, ignoreSelection: true }));
  }
  if (last > first) out.push(Decoration.inline(at, run.spans[last - 1]![1], { class: `${SHOWN}-typed` }));
}

function span(text: string, className = SHOWN): HTMLElement {
  const element = document.createElement("span");
  element.className = className;
  element.textContent = text;
  return element;
}

const hyphenated = (block: Node, parents: readonly Node[]) => block.type.name === "paragraph" && !parents.some((p) => p.type.name === "table");

/** The decorations of one textblock at `pos`; `inside` are its ancestors. */
function setBlock(setter: Setter, block: Node, pos: number, inside: readonly Node[]): Decoration[] {
  if (block.type.spec.code) return [];
  const out: Decoration[] = [];
  softBreaks(block, pos, out);
  if (setter.vertical && !inside.some((p) => p.type.name === "table")) upright(block, pos, out);
  const run = gather(block, pos);
  if (run.chars.length === 0) return out;
  const { rules: language, marks, choices } = setter;
  const hyphenator = choices.hyphenate ? setter.hyphenator : undefined;
  const edits: RunEdit[] = marks ? typeset(run.chars, choices.invertedMarks ? marks : { ...marks, inverted: false }) : [];
  const separator = language?.autospace?.space;
  if (separator !== undefined) edits.push(...autospace(run.chars, separator));
  for (const edit of edits) decorate(run, edit, out);
  if (hyphenator && hyphenated(block, inside)) {
    const words = gather(block, pos, true);
    for (const edit of softHyphenEdits(words.chars, hyphenator)) decorate(words, edit, out);
  }
  if (language && language.emphasis !== "italic") emphasis(language.emphasis, block, pos, out);
  if (language?.superscripts) raised(run, raises(run.chars, language.superscripts), out);
  if (language?.ruby) annotate(gather(block, pos, true), out);
  return out;
}

// The document range of characters start..end of a run.
const range = (run: Run, start: number, end: number) => [run.spans[start]![0], run.spans[end - 1]![1]] as const;

// Raised letters, as typed or, for the numero, drawn in place of the typed sign; a raise
// across two text nodes stays down, as the page keeps it.
function raised(run: Run, found: readonly Raise[], out: Decoration[]): void {
  for (const raise of found) {
    if (run.leaves[raise.start] !== run.leaves[raise.end - 1]) continue;
    const [from, to] = range(run, raise.start, raise.end);
    if (run.chars.slice(raise.start, raise.end).join("") === raise.text) {
      out.push(Decoration.inline(from, to, { class: "kb-sup" }));
    } else {
      out.push(Decoration.widget(from, () => span(raise.text, `${SHOWN} kb-sup`), { side: -1, key: `kb-sup:${raise.text}` }));
      out.push(Decoration.inline(from, to, { class: `${SHOWN}-typed` }));
    }
  }
}

// Each line break inside the block's text (a soft one: a hard break is an atom of its own)
// reads as a space, as the exported page shows it.
function softBreaks(block: Node, pos: number, out: Decoration[]): void {
  block.forEach((child, offset) => {
    if (!child.isText) return;
    const text = child.text!;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
      const from = pos + 1 + offset + at;
      out.push(Decoration.inline(from, from + 1, { class: "kb-soft-break" }));
    }
  });
}

// In vertical lines each run of one or two figures of a text node stands upright in one
// character's room; longer runs, and code, lie sideways with the Latin text.
function upright(block: Node, pos: number, out: Decoration[]): void {
  block.forEach((child, offset) => {
    if (!child.isText || child.marks.some((m) => m.type.name === "code")) return;
    for (const run of child.text!.matchAll(/(?<![0-9])[0-9]{1,2}(?![0-9])/g)) {
      const from = pos + 1 + offset + run.index;
      out.push(Decoration.inline(from, from + run[0].length, { class: "kb-tcy" }));
    }
  });
}

/**
 * The ruby that holds the caret of `state`, its markup shown as typed while the caret is
 * inside (the reading drawn over its base again once it leaves); empty otherwise.
 */
function openRuby(setter: Setter, state: EditorState): Decoration[] {
  const { selection } = state;
  const $head = selection.$head;
  if (!setter.rules?.ruby || !$head.parent.isTextblock || !selection.empty) return [];
  const blockPos = $head.before();
  const run = gather($head.parent, blockPos, true);
  for (const ruby of rubies(run.chars)) {
    const [from, to] = range(run, ruby.from, ruby.to);
    if (from < $head.pos && $head.pos < to) return [Decoration.inline(from, to, { class: "kb-ruby-source" })];
  }
  return [];
}

// Ruby over its base, one reading per character for mono ruby; the markup hidden.
function annotate(run: Run, out: Decoration[]): void {
  const hide = (start: number, end: number) => {
    if (end > start) out.push(Decoration.inline(...range(run, start, end), { class: `${SHOWN}-typed` }));
  };
  for (const ruby of rubies(run.chars)) {
    hide(ruby.from, ruby.baseFrom);
    hide(ruby.baseTo, ruby.to);
    const mono = ruby.readings.length > 1;
    ruby.readings.forEach((reading, k) => {
      const [from, to] = mono ? range(run, ruby.baseFrom + k, ruby.baseFrom + k + 1) : range(run, ruby.baseFrom, ruby.baseTo);
      out.push(Decoration.inline(from, to, { class: "kb-ruby", "data-reading": reading }));
    });
  }
}

// Each character of an emphasis that the mark's style marks carries it.
function emphasis(style: string, block: Node, pos: number, out: Decoration[]): void {
  block.forEach((child, offset) => {
    if (!child.isText || !child.marks.some((m) => m.type.name === "em")) return;
    if (child.marks.some((m) => m.type.name === "code")) return;
    let at = pos + 1 + offset;
    for (const c of child.text!) {
      if (takesMark(c, style)) out.push(Decoration.inline(at, at + c.length, { class: "kb-emph", "data-mark": style, "data-char": c }));
      at += c.length;
    }
  });
}

// The decorations of the textblocks inside `node` at `pos`; `parents` are its ancestors.
function setInside(setter: Setter, node: Node, pos: number, parents: Node[], out: Decoration[]): void {
  node.forEach((child, offset) => {
    const at = pos + offset;
    if (child.isTextblock) out.push(...setBlock(setter, child, at, parents));
    else if (!child.isLeaf) {
      parents.push(child);
      setInside(setter, child, at + 1, parents, out);
      parents.pop();
    }
  });
}

/**
 * The text of `state` set afresh: every chunk the view draws (all of them without the
 * chunks out of sight), and the ranges of the chunks left to set once they are drawn.
 */
function setDrawn(setter: Setter, state: EditorState): Typeset {
  const { doc } = state;
  const drawn = drawnChunks(state);
  const out: Decoration[] = [];
  const unset: Range[] = [];
  doc.forEach((chunk, offset, index) => {
    if (drawn && !drawn.has(index)) {
      const last = unset[unset.length - 1];
      if (last && last[1] === offset) last[1] = offset + chunk.nodeSize;
      else unset.push([offset, offset + chunk.nodeSize]);
    } else setInside(setter, chunk, offset + 1, [chunk], out);
  });
  const set = DecorationSet.create(doc, out);
  return { setter, set, shown: set, unset, drawn };
}

// The chunks of `state` drawn since `value` was set, set now.
function setNewlyDrawn(value: Typeset, state: EditorState): Typeset {
  const drawn = drawnChunks(state);
  if (drawn === value.drawn) return value;
  let { set, unset } = value;
  state.doc.forEach((chunk, offset, index) => {
    const end = offset + chunk.nodeSize;
    if (drawn && !drawn.has(index)) return;
    if (!unset.some(([from, to]) => from < end && to > offset)) return;
    const out: Decoration[] = [];
    setInside(value.setter, chunk, offset + 1, [chunk], out);
    set = set.remove(set.find(offset, end)).add(state.doc, out);
    unset = unset.flatMap(([from, to]): Range[] =>
      from < end && to > offset
        ? (
            [
              [from, offset],
              [end, to],
            ] as Range[]
          ).filter(([a, b]) => b > a)
        : [[from, to]],
    );
  });
  return { ...value, set, shown: set, unset, drawn };
}

// The ranges of the new document that the transaction's steps wrote.
function touched(tr: Transaction): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  tr.mapping.maps.forEach((map, index) => {
    const rest = tr.mapping.slice(index + 1);
    map.forEach((_a, _b, from, to) => ranges.push([rest.map(from, -1), rest.map(to, 1)]));
  });
  return ranges;
}

function update(setter: Setter, set: DecorationSet, tr: Transaction): DecorationSet {
  let next = set.map(tr.mapping, tr.doc);
  const seen = new Set<number>();
  for (const [from, to] of touched(tr)) {
    const end = Math.min(Math.max(to, from + 1), tr.doc.content.size);
    tr.doc.nodesBetween(Math.min(from, end), end, (node, pos) => {
      if (!node.isTextblock) return true;
      if (seen.has(pos)) return false;
      seen.add(pos);
      const $pos = tr.doc.resolve(pos);
      const parents = Array.from({ length: $pos.depth + 1 }, (_, d) => $pos.node(d));
      next = next.remove(next.find(pos, pos + node.nodeSize)).add(tr.doc, setBlock(setter, node, pos, parents));
      return false;
    });
  }
  return next;
}

type Range = [number, number];

// `value` with the markup of the ruby that holds the caret shown.
function withRuby(value: Typeset, state: EditorState): Typeset {
  const open = openRuby(value.setter, state);
  return { ...value, shown: open.length > 0 ? value.set.add(state.doc, open) : value.set };
}

interface Typeset {
  setter: Setter;
  set: DecorationSet;
  /** `set` with the markup of the ruby that holds the caret shown. */
  shown: DecorationSet;
  /** The ranges of the chunks not set yet, as they were not drawn. */
  unset: Range[];
  /** The chunks drawn when it was set last. */
  drawn: ReadonlySet<number> | null;
}

const key = new PluginKey<Typeset>("kimbet:typography");

// `ranges` after `tr`, each shrunk away from text put in at its ends (the edit sets that).
function mapRanges(ranges: readonly Range[], tr: Transaction): Range[] {
  return ranges.flatMap(([from, to]): Range[] => {
    const [a, b] = [tr.mapping.map(from, 1), tr.mapping.map(to, -1)];
    return b > a ? [[a, b]] : [];
  });
}

/**
 * The typesetting of a view in `parent`: its plugin, the attributes of its editable element
 * and the style sheet of the language and spacing step, added to `parent` (the caller
 * removes it with the view). A tag that is no well-formed language tag sets nothing.
 * `patterns` are the language's hyphenation patterns when loaded ahead (see `typography`).
 */
export function typesetting(
  parent: HTMLElement,
  language: string,
  step = -1,
  patterns?: Hyphenator,
  choices = CHOSEN_BY_DEFAULT,
  vertical = false,
): Typesetting {
  const tag = /^[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*$/.test(language) ? language : "";
  const sheet = document.createElement("style");
  let now = { step, choices };
  // A text in no language still takes the spacing step.
  const write = () => {
    sheet.textContent = writingSheet(tag ? `.ProseMirror[lang="${tag}"]` : ".ProseMirror", tag, now.step, now.choices.hyphenate);
  };
  write();
  parent.prepend(sheet);
  const attributes: Record<string, string> = tag ? { lang: tag, dir: direction(tag) } : {};
  return {
    plugin: typography(tag, patterns, choices, vertical),
    attributes,
    sheet,
    setStep: (at) => {
      now = { ...now, step: at };
      write();
    },
    choose: (view, chosen) => {
      if (chosen.hyphenate === now.choices.hyphenate && chosen.invertedMarks === now.choices.invertedMarks) return;
      now = { ...now, choices: chosen };
      write();
      const setter = key.getState(view.state)?.setter;
      if (setter) view.dispatch(view.state.tr.setMeta(key, { ...setter, choices: chosen }));
    },
    setVertical: (view, on) => {
      const setter = key.getState(view.state)?.setter;
      const wanted = on && verticalAllowed(setter?.rules);
      if (setter && setter.vertical !== wanted) view.dispatch(view.state.tr.setMeta(key, { ...setter, vertical: wanted }));
    },
  };
}

export interface Typesetting {
  plugin: Plugin;
  attributes: Readonly<Record<string, string>>;
  sheet: HTMLStyleElement;
  /** Sets the text by another spacing step. */
  setStep(step: number): void;
  /** Sets the text of `view` by the writer's new choices. */
  choose(view: EditorView, choices: TypeChoices): void;
  /** Sets the text of `view` in vertical lines, where its language allows them, or in horizontal ones. */
  setVertical(view: EditorView, on: boolean): void;
}

/**
 * The plugin that sets the view's text in the language `tag`. Without the language's
 * hyphenation `patterns` it loads them and sets the whole text again once they arrive,
 * which on a long document costs the engine two layouts of every block.
 */
export function typography(tag: string, patterns?: Hyphenator, choices = CHOSEN_BY_DEFAULT, vertical = false): Plugin {
  return new Plugin({
    key,
    state: {
      init: (_, state) => withRuby(setDrawn(setterOf(tag, choices, patterns, vertical), state), state),
      apply: (tr, value, _before, state) => {
        const loaded = tr.getMeta(key) as Setter | undefined;
        if (loaded) return withRuby(setDrawn(loaded, state), state);
        const moved = tr.docChanged ? { ...value, set: update(value.setter, value.set, tr), unset: mapRanges(value.unset, tr) } : value;
        const drawn = setNewlyDrawn(moved, state);
        return drawn === value && !tr.selectionSet ? value : withRuby(drawn, state);
      },
    },
    props: {
      decorations: (state) => key.getState(state)?.shown,
      attributes: (state): Record<string, string> => (key.getState(state)?.setter.vertical ? { "data-vertical": "" } : {}),
    },
    // The pattern set arrives as a chunk of its own; the view is set again once it has.
    view: (view: EditorView) => {
      let gone = false;
      if (patterns) return {};
      void hyphenator(tag)?.then((made) => {
        const setter = key.getState(view.state)?.setter;
        if (!gone && setter) view.dispatch(view.state.tr.setMeta(key, { ...setter, hyphenator: made }));
      });
      return { destroy: () => void (gone = true) };
    },
  });
}
