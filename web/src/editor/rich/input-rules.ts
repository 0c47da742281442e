// Markdown typed in the writing view becomes what it means as soon as it is complete: "# "
// at the start of a paragraph a heading, "**x**" bold text, "[a](b)" a link, and so on;
// a fence, a rule or a formula's "$$" when Enter ends their line. Each element records the
// markup as typed ("* " or "- ", "_" or "*", the fence's info string), so that the file
// says what was typed. Backspace right after a rule takes it back, leaving the text typed.
import { InputRule, inputRules, undoInputRule } from "prosemirror-inputrules";
import type { Mark, MarkType, Node, NodeType } from "prosemirror-model";
import { type Command, type EditorState, Plugin, TextSelection, type Transaction } from "prosemirror-state";
import { canJoin, findWrapping } from "prosemirror-transform";
import { alone } from "./alone";
import { oneLine } from "./heading-line";
import { schema } from "./schema";

const nodes = schema.nodes;
const marks = schema.marks;

// What a rule's handler is given: the match, and where the matched text starts and ends in
// the document (the last character typed is not in it yet).
type Handler = (state: EditorState, match: RegExpMatchArray, start: number, end: number) => Transaction | null;

// A rule on typed text; none acts inside code.
const rule = (match: RegExp, handler: Handler) => new InputRule(match, handler, { inCodeMark: false });

// A rule that acts on what opens a paragraph: the match starts at its start.
function paragraphStart(match: RegExp, handler: Handler): InputRule {
  return rule(match, (state, found, start, end) => {
    const $start = state.doc.resolve(start);
    if ($start.parent.type !== nodes["paragraph"] || start !== $start.start()) return null;
    return handler(state, found, start, end);
  });
}

// "#" to "######" and a space: a heading of that level.
const heading = paragraphStart(/^(#{1,6}) $/, (state, match, start, end) => {
  const $start = state.doc.resolve(start);
  const type = nodes["heading"]!;
  if (!$start.node(-1).canReplaceWith($start.index(-1), $start.indexAfter(-1), type)) return null;
  const level = match[1]!.length;
  const tr = state.tr.delete(start, end).setBlockType(start, start, type, { level, open: match[0], close: "" });
  return oneLine(tr, start, start);
});

// Whether two list markers make one list: the same bullet, or numbers with the same delimiter.
const sameList = (a: string, b: string) => a.replace(/^\d+/, "1").trim() === b.replace(/^\d+/, "1").trim();

// The paragraph at `start` in a list of `type` whose one item is marked `marker`, joined to a
// list just before it that is marked alike.
function wrapInItem(state: EditorState, start: number, end: number, type: NodeType, marker: string): Transaction | null {
  const tr = state.tr.delete(start, end);
  const range = tr.doc.resolve(start).blockRange();
  const wrapping = range && findWrapping(range, type);
  if (!range || !wrapping) return null;
  tr.wrap(range, [wrapping[0]!, { type: nodes["list_item"]!, attrs: { marker } }]);
  const before = tr.doc.resolve(range.start).nodeBefore;
  if (before?.type === type && sameList(before.lastChild!.attrs["marker"], marker) && canJoin(tr.doc, range.start)) tr.join(range.start);
  return tr;
}

// "-", "*" or "+" and a space: a bulleted list; a number, "." or ")" and a space: a numbered one.
const bulletList = paragraphStart(/^[-*+] $/, (state, match, start, end) => wrapInItem(state, start, end, nodes["bullet_list"]!, match[0]));
const orderedList = paragraphStart(/^\d{1,9}[.)] $/, (state, match, start, end) => wrapInItem(state, start, end, nodes["ordered_list"]!, match[0]));

// "[ ]" or "[x]" and a space at the start of a list item: a task.
const task = paragraphStart(/^\[([ xX])\] $/, (state, match, start, end) => {
  const $start = state.doc.resolve(start);
  if ($start.node(-1).type !== nodes["list_item"] || $start.index(-1) !== 0) return null;
  const box = nodes["task_marker"]!.create({ checked: match[1] !== " ", source: match[0].trimEnd() });
  return state.tr.replaceWith(start, end, [box, schema.text(" ")]);
});

// ">" and a space: a quote.
const quote = paragraphStart(/^> $/, (state, _match, start, end) => {
  const tr = state.tr.delete(start, end);
  const range = tr.doc.resolve(start).blockRange();
  const wrapping = range && findWrapping(range, nodes["blockquote"]!);
  return range && wrapping ? tr.wrap(range, wrapping) : null;
});

// A run of text between delimiters typed around it: its delimiters go and it takes `type`
// with the delimiter as its marker; what is typed next is outside it.
function delimited(match: RegExp, type: MarkType): InputRule {
  return rule(match, (state, found, start, end) => {
    const [whole, inner] = [found[0], found[1]!];
    const marker = whole.slice(0, whole.indexOf(inner));
    const textStart = start + marker.length;
    const tr = state.tr.delete(textStart + inner.length, end).delete(start, textStart);
    tr.addMark(start, start + inner.length, type.create({ marker }));
    return tr.removeStoredMark(type);
  });
}

// The text between delimiters of `char` doubled (or not): neither starts nor ends with white
// space, holds no such delimiter, and no delimiter or backslash stands right before it.
const between = (char: string, double: boolean, also = "") => {
  const c = char === "*" ? "\\*" : char;
  const run = double ? `${c}${c}` : c;
  return new RegExp(`(?<![${c}\\\\${also}])${run}([^${c}\\s](?:[^${c}]*[^${c}\\s])?)${run}$`, "u");
};

const emphasis = [
  delimited(between("*", true), marks["strong"]!),
  delimited(between("_", true, "\\p{L}\\p{N}"), marks["strong"]!),
  delimited(between("*", false), marks["em"]!),
  delimited(between("_", false, "\\p{L}\\p{N}"), marks["em"]!),
  delimited(between("~", true), marks["strike"]!),
  delimited(between("=", true), marks["highlight"]!),
  delimited(/(?<![`\\])`([^`]+)`$/, marks["code"]!),
];

// "[text](address)", with a title or none: the text as a link, its markup as typed.
const link = rule(/(?<![\\!\]])\[([^\]\\]+)\]\(([^()\s]*)(?:\s+"([^"\\]*)")?\)$/, (state, match, start, end) => {
  const [whole, text, href, title = ""] = [match[0], match[1]!, match[2]!, match[3]];
  const mark = marks["link"]!.create({ href, title, close: whole.slice(text.length + 1) });
  return state.tr.replaceWith(start, end, schema.text(text, [...state.doc.resolve(start).marks(), mark])).removeStoredMark(marks["link"]!);
});

// "$tex$", no space just inside either dollar and no dollar against them: an inline
// formula, its source as typed, in an undo step of its own.
const inlineMath = rule(/(?<![\\$])\$([^\s$](?:[^$]*[^\s$\\])?)\$$/, (state, match, start, end) => {
  const formula = nodes["math"]!.create({ source: match[0], tex: match[1], display: false }, undefined, state.doc.resolve(start).marks());
  return alone(state.tr.replaceWith(start, end, formula));
});

/** An address as a writer types or pastes one bare: http or https, up to white space. */
export const BARE_URL = /^https?:\/\/[^\s<>]*[^\s<>.,;:!?'")\]]$/;

// A bare address and the space after it: the address as a link to itself.
const bareUrl = rule(/(?<![\w/([<@])(https?:\/\/[^\s<>]*[^\s<>.,;:!?'")\]])\s$/, (state, match, start, end) => {
  const url = match[1]!;
  const $start = state.doc.resolve(start);
  if (marks["link"]!.isInSet($start.marksAcross(state.doc.resolve(end)) ?? [])) return null;
  return state.tr.addMark(start, end, linkTo(url)).insertText(match[0].slice(url.length), end);
});

/**
 * The link mark of a bare address: it has no closing markup, so the address is written bare
 * as it was typed while the link's text is the address, "[text](address)" once it is not.
 */
export const linkTo = (url: string): Mark => marks["link"]!.create({ href: url, title: "", close: "" });

/** The input rules, with Backspace undoing the one applied last. */
export const writingRules = inputRules({ rules: [heading, bulletList, orderedList, task, quote, ...emphasis, link, inlineMath, bareUrl] });

// The blocks a paragraph's one line makes when Enter ends it: a fence with its info
// string, a rule, and "$$" opening a formula.
const FENCE = /^(`{3,}[^`]*|~{3,}.*)$/;
const RULE = /^(?:-{3,}|\*{3,}|_{3,})$/;
const FORMULA = /^\$\$$/;

/**
 * Enter at the end of a paragraph whose whole text is a fence, a rule or "$$": the block it
 * opens, as an input rule (Backspace takes it back). False for any other line, so that the
 * other Enter commands act.
 */
export const enterRules: Command = (state, dispatch) => {
  const { $cursor } = state.selection as TextSelection;
  const paragraph = $cursor?.parent;
  if (!$cursor || paragraph?.type !== nodes["paragraph"] || $cursor.parentOffset !== paragraph.content.size) return false;
  if (paragraph.childCount !== 1 || !paragraph.firstChild!.isText || paragraph.firstChild!.marks.length > 0) return false;
  const text = paragraph.textContent;
  let block: Node;
  let inside: boolean;
  if (FENCE.test(text)) {
    block = nodes["code_block"]!.create({ open: text, close: /^ {0,3}(`+|~+)/.exec(text)![1] });
    inside = true;
  } else if (FORMULA.test(text)) {
    block = nodes["code_block"]!.create({ open: "$$", close: "$$" });
    inside = true;
  } else if (RULE.test(text)) {
    block = nodes["horizontal_rule"]!.create({ source: text });
    inside = false;
  } else return false;
  const start = $cursor.before();
  const $start = state.doc.resolve(start);
  if (!$start.parent.canReplaceWith($start.index(), $start.index() + 1, block.type)) return false;
  if (!dispatch) return true;
  const tr = state.tr.replaceWith(start, $cursor.after(), block);
  const after = start + block.nodeSize;
  if (!inside && !tr.doc.resolve(after).nodeAfter?.isTextblock) tr.insert(after, nodes["paragraph"]!.create());
  tr.setSelection(inside ? TextSelection.create(tr.doc, start + 1) : TextSelection.near(tr.doc.resolve(after + 1)));
  dispatch(tr.setMeta(writingRules, { transform: tr, from: $cursor.pos, to: $cursor.pos, text: "" }).scrollIntoView());
  return true;
};

/** The keys of the rules, to come before every other keymap: Backspace undoes, Enter completes. */
export const ruleKeys: Record<string, Command> = { Backspace: undoInputRule, Enter: enterRules };

/** A bare address pasted alone: a link to itself, or the selected text linked to it. */
export const pastedUrl = new Plugin({
  props: {
    handlePaste(view, event) {
      const text = event.clipboardData?.getData("text/plain").trim() ?? "";
      if (!BARE_URL.test(text) || (event.clipboardData?.files.length ?? 0) > 0) return false;
      const { state } = view;
      const { from, to, empty, $from } = state.selection;
      if (!$from.parent.inlineContent || $from.parent.type.spec.code) return false;
      const tr = empty ? state.tr.replaceSelectionWith(schema.text(text, [...$from.marks(), linkTo(text)]), false) : state.tr.addMark(from, to, linkTo(text));
      view.dispatch(tr.removeStoredMark(marks["link"]!).scrollIntoView());
      return true;
    },
  },
});
