// The Markdown dialect both views read: tables, task lists and strikethrough, as the
// core's document model does; no autolinks, subscript, superscript or emoji.
import { Strikethrough, Table, TaskList, type MarkdownExtension } from "@lezer/markdown";

export const markdownExtensions: MarkdownExtension[] = [Table, TaskList, Strikethrough];
