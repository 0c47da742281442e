// The writing view's schema. Blocks record the markup they were written with, so that a
// block written again reads as it was: list markers, heading marks, emphasis characters.
// What the view does not edit as structure (tables, HTML, math, front matter, link
// definitions, links and images, escapes) is an atom holding its source.
import { Schema } from "prosemirror-model";

export const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: {
      group: "block",
      content: "inline*",
      whitespace: "pre",
      // The prefixes of its continuation lines as written (top-level paragraphs only).
      attrs: { prefixes: { default: [] } },
      parseDOM: [{ tag: "p" }],
      toDOM: () => ["p", 0],
    },
    heading: {
      group: "block",
      content: "inline*",
      whitespace: "pre",
      // `open` and `close` hold the marks around the text: "## " and "", or "" and "\n---".
      attrs: { level: { default: 1 }, open: { default: "# " }, close: { default: "" } },
      defining: true,
      toDOM: (node) => [`h${node.attrs["level"]}`, 0],
    },
    code_block: {
      group: "block",
      content: "text*",
      marks: "",
      code: true,
      defining: true,
      attrs: { open: { default: "```" }, close: { default: "```" } },
      toDOM: () => ["pre", ["code", 0]],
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
      toDOM: () => ["blockquote", 0],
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
      toDOM: (node) => ["pre", { class: `kb-raw kb-raw-${node.attrs["kind"]}`, "data-kind": node.attrs["kind"] }, node.attrs["source"]],
    },
    text: { group: "inline" },
    raw_inline: {
      group: "inline",
      inline: true,
      atom: true,
      attrs: { source: { default: "" }, kind: { default: "" } },
      toDOM: (node) => ["span", { class: `kb-raw-inline kb-raw-${node.attrs["kind"]}` }, node.attrs["source"]],
    },
  },
  marks: {
    strong: { attrs: { marker: { default: "**" } }, toDOM: () => ["strong", 0] },
    em: { attrs: { marker: { default: "*" } }, toDOM: () => ["em", 0] },
    strike: { attrs: { marker: { default: "~~" } }, toDOM: () => ["s", 0] },
    code: { attrs: { marker: { default: "`" } }, excludes: "_", toDOM: () => ["code", 0] },
  },
});
