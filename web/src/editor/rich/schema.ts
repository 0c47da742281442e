// The writing view's schema. Blocks record the markup they were written with, so that a
// block written again reads as it was: list markers, heading marks, emphasis characters,
// the pipes and padding of table rows, a link's destination. What the view does not edit
// as structure (HTML, front matter, link definitions, reference links, escapes) is an atom
// holding its source; images, formulas, footnote references and the table of contents are
// atoms too, shown as what they stand for.
import { Schema, type Node } from "prosemirror-model";

// A cell's alignment as the style the page gives it.
const alignStyle = (node: Node) => (node.attrs["align"] ? { style: `text-align: ${node.attrs["align"]}` } : {});

// Each block of text takes the direction of its own first strong letter, as on the exported
// page; code and source stay left to right. (A direction found over the whole document
// would cost the engine a walk of every block before it each time a block is added.)
const OWN = { dir: "auto" };
const LTR = { dir: "ltr" };

export const schema = new Schema({
  nodes: {
    doc: { content: "chunk+" },
    // A run of top-level blocks, drawn as nothing of its own (see chunks.ts): no margin,
    // padding or border, so the blocks' margins meet across it as between siblings.
    chunk: {
      content: "block+",
      selectable: false,
      toDOM: () => ["div", { class: "kb-chunk" }, 0],
    },
    paragraph: {
      group: "block",
      content: "inline*",
      whitespace: "pre",
      // The prefixes of its continuation lines as written (top-level paragraphs only).
      attrs: { prefixes: { default: [] } },
      parseDOM: [{ tag: "p" }],
      toDOM: () => ["p", OWN, 0],
    },
    heading: {
      group: "block",
      content: "inline*",
      whitespace: "pre",
      // `open` and `close` hold the marks around the text: "## " and "", or "" and "\n---".
      attrs: { level: { default: 1 }, open: { default: "# " }, close: { default: "" } },
      defining: true,
      toDOM: (node) => [`h${node.attrs["level"]}`, OWN, 0],
    },
    code_block: {
      group: "block",
      content: "text*",
      marks: "",
      code: true,
      defining: true,
      attrs: { open: { default: "```" }, close: { default: "```" } },
      toDOM: () => ["pre", LTR, ["code", 0]],
    },
    horizontal_rule: {
      group: "block",
      atom: true,
      attrs: { source: { default: "---" } },
      toDOM: () => ["hr"],
    },
    blockquote: {
      group: "block",
      content: "block+",
      defining: true,
      // An alert's kind ("note", "tip", ...) and its marker line ("[!NOTE]"), with a line
      // break and the blank line when the marker stands in a paragraph of its own.
      attrs: { alert: { default: null }, marker: { default: "" } },
      toDOM: () => ["blockquote", 0],
    },
    footnote: {
      group: "block",
      content: "block+",
      defining: true,
      // `open` is the definition's label as written: "[^1]: ".
      attrs: { label: { default: "" }, open: { default: "" } },
      toDOM: (node) => ["div", { class: "kb-footnote", "data-label": node.attrs["label"] }, 0],
    },
    toc: {
      group: "block",
      atom: true,
      attrs: { source: { default: "[toc]" } },
      toDOM: () => ["nav", { class: "kb-toc" }],
    },
    bullet_list: {
      group: "block",
      content: "list_item+",
      attrs: { loose: { default: false } },
      toDOM: (node) => ["ul", { class: node.attrs["loose"] ? "kb-loose" : "kb-tight" }, 0],
    },
    ordered_list: {
      group: "block",
      content: "list_item+",
      attrs: { loose: { default: false } },
      toDOM: (node) => ["ol", { class: node.attrs["loose"] ? "kb-loose" : "kb-tight" }, 0],
    },
    list_item: {
      content: "block+",
      defining: true,
      attrs: { marker: { default: "- " } },
      toDOM: () => ["li", 0],
    },
    raw_block: {
      group: "block",
      atom: true,
      attrs: { source: { default: "" }, kind: { default: "" } },
      toDOM: (node) => ["pre", { class: `kb-raw kb-raw-${node.attrs["kind"]}`, "data-kind": node.attrs["kind"], ...LTR }, node.attrs["source"]],
    },
    table: {
      group: "block",
      content: "table_row+",
      isolating: true,
      // `delimiter` is the alignment row with the line break before it, as written.
      attrs: { delimiter: { default: "\n|---|" } },
      toDOM: () => ["div", { class: "kb-table" }, ["table", ["tbody", 0]]],
    },
    table_row: {
      content: "table_cell+",
      // `before` is what stands between the previous row and this one; `close` what follows
      // the last cell's text (padding and the closing pipe).
      attrs: { before: { default: "\n" }, close: { default: " |" }, header: { default: false } },
      toDOM: () => ["tr", 0],
    },
    table_cell: {
      content: "inline*",
      whitespace: "pre",
      isolating: true,
      // `open` is what stands before the cell's text: the pipe and padding.
      attrs: { open: { default: "| " }, header: { default: false }, align: { default: null } },
      toDOM: (node) => [node.attrs["header"] ? "th" : "td", { ...alignStyle(node), ...OWN }, 0],
    },
    text: { group: "inline" },
    image: {
      group: "inline",
      inline: true,
      atom: true,
      draggable: true,
      attrs: { source: { default: "" }, src: { default: "" }, alt: { default: "" }, title: { default: "" } },
      toDOM: (node) => ["img", { src: node.attrs["src"], alt: node.attrs["alt"], title: node.attrs["title"] || null }],
    },
    math: {
      group: "inline",
      inline: true,
      atom: true,
      attrs: { source: { default: "" }, tex: { default: "" }, display: { default: false } },
      toDOM: (node) => ["span", { class: node.attrs["display"] ? "math math-display" : "math math-inline" }, node.attrs["tex"]],
    },
    footnote_ref: {
      group: "inline",
      inline: true,
      atom: true,
      attrs: { source: { default: "" }, label: { default: "" } },
      toDOM: (node) => ["sup", { class: "kb-footnote-ref", "data-label": node.attrs["label"] }],
    },
    task_marker: {
      group: "inline",
      inline: true,
      atom: true,
      attrs: { checked: { default: false }, source: { default: "[ ]" } },
      toDOM: (node) => ["input", { type: "checkbox", class: "kb-task", ...(node.attrs["checked"] ? { checked: "" } : {}) }],
    },
    raw_inline: {
      group: "inline",
      inline: true,
      atom: true,
      attrs: { source: { default: "" }, kind: { default: "" } },
      // A hard break shows as the line break it makes; its mark (a backslash or spaces) stays hidden.
      toDOM: (node) => ["span", { class: `kb-raw-inline kb-raw-${node.attrs["kind"]}` }, node.attrs["kind"] === "HardBreak" ? "\n" : node.attrs["source"]],
    },
  },
  marks: {
    // An inline link: "[" before its text and `close` after it ("](destination "title")").
    link: {
      attrs: { href: { default: "" }, title: { default: "" }, close: { default: "]()" } },
      inclusive: false,
      toDOM: (mark) => ["a", { href: mark.attrs["href"], title: mark.attrs["title"] || null, class: "kb-link" }, 0],
    },
    strong: { attrs: { marker: { default: "**" } }, toDOM: () => ["strong", 0] },
    em: { attrs: { marker: { default: "*" } }, toDOM: () => ["em", 0] },
    strike: { attrs: { marker: { default: "~~" } }, toDOM: () => ["s", 0] },
    highlight: { attrs: { marker: { default: "==" } }, toDOM: () => ["mark", 0] },
    code: { attrs: { marker: { default: "`" } }, excludes: "_", toDOM: () => ["code", 0] },
  },
});
