// How the source view draws Markdown. A heading line reads as a heading, by weight and size
// (never underlined, which would make it look like a link); links and addresses take the
// accent colour; the marks (#, *, >, backticks) and labels step back. Colours come from the
// theme's variables, so that light and dark themes both read.
import { HighlightStyle } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const muted = "var(--kb-muted)";
const accent = "var(--kb-accent)";

export const sourceStyle = HighlightStyle.define([
  { tag: tags.heading1, fontWeight: "700", fontSize: "1.45em" },
  { tag: tags.heading2, fontWeight: "700", fontSize: "1.25em" },
  { tag: tags.heading3, fontWeight: "700", fontSize: "1.1em" },
  { tag: [tags.heading4, tags.heading5, tags.heading6], fontWeight: "700" },
  { tag: tags.emphasis, fontStyle: "italic" },
  { tag: tags.strong, fontWeight: "700" },
  { tag: tags.strikethrough, textDecoration: "line-through" },
  { tag: tags.link, color: accent },
  { tag: tags.url, color: accent, textDecoration: "underline" },
  { tag: tags.monospace, backgroundColor: "var(--kb-code-bg)", borderRadius: "3px" },
  { tag: [tags.processingInstruction, tags.labelName, tags.string, tags.contentSeparator], color: muted },
  { tag: tags.comment, color: muted, fontStyle: "italic" },
  { tag: [tags.escape, tags.character], color: accent },
]);
