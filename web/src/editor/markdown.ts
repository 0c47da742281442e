// The Markdown dialect both views read, as the core's document model does: tables, task
// lists and strikethrough, footnotes, formulas and highlights; no autolinks, subscript,
// superscript or emoji. Front matter, alerts and "[toc]" are read by the writing view.
import { Strikethrough, Table, TaskList, type MarkdownExtension } from "@lezer/markdown";
import { footnotes } from "./syntax/footnotes";
import { highlight } from "./syntax/highlight";
import { math } from "./syntax/math";

export const markdownExtensions: MarkdownExtension[] = [Table, TaskList, Strikethrough, footnotes, math, highlight];
