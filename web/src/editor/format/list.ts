// The format commands, the same in both views: their ids, titles and default bindings.
// The bindings leave Ctrl+1..3 to the view switches and the usual editing keys alone.

export type InlineFormat = "bold" | "italic" | "code" | "strike" | "highlight";
export type BlockFormat =
  "heading1" | "heading2" | "heading3" | "heading4" | "heading5" | "heading6" | "paragraph" | "bulletList" | "orderedList" | "taskList" | "quote" | "codeBlock";
export type TableFormat =
  | "tableRowAbove"
  | "tableRowBelow"
  | "tableRowRemove"
  | "tableColumnLeft"
  | "tableColumnRight"
  | "tableColumnRemove"
  | "tableAlignLeft"
  | "tableAlignCenter"
  | "tableAlignRight"
  | "tableAlignNone";
export type InsertFormat = "table" | "rule" | "math" | "footnote";
export type Format = InlineFormat | "link" | BlockFormat | InsertFormat | TableFormat;

export interface FormatSpec {
  format: Format;
  titleKey: string;
  binding: string | null;
  /** The submenu of the Format menu it stands in, if any. */
  submenuKey?: string;
  /** Acts on the table the caret is in only. */
  inTable?: boolean;
}

const HEADINGS = "ui.formatHeadings";
const TABLE = "ui.formatTableMenu";

export const FORMATS: readonly FormatSpec[] = [
  { format: "bold", titleKey: "ui.formatBold", binding: "mod+b" },
  { format: "italic", titleKey: "ui.formatItalic", binding: "mod+i" },
  { format: "code", titleKey: "ui.formatCode", binding: "mod+shift+k" },
  { format: "strike", titleKey: "ui.formatStrike", binding: "mod+shift+x" },
  { format: "highlight", titleKey: "ui.formatHighlight", binding: "mod+shift+m" },
  { format: "link", titleKey: "ui.formatLink", binding: "mod+k" },
  ...([1, 2, 3, 4, 5, 6] as const).map((level): FormatSpec => ({
    format: `heading${level}`,
    titleKey: `ui.formatHeading${level}`,
    binding: `mod+shift+${level}`,
    submenuKey: HEADINGS,
  })),
  { format: "paragraph", titleKey: "ui.formatParagraph", binding: "mod+shift+0" },
  { format: "bulletList", titleKey: "ui.formatBulletList", binding: "mod+shift+8" },
  { format: "orderedList", titleKey: "ui.formatOrderedList", binding: "mod+shift+7" },
  { format: "taskList", titleKey: "ui.formatTaskList", binding: "mod+shift+9" },
  { format: "quote", titleKey: "ui.formatQuote", binding: "mod+shift+q" },
  { format: "codeBlock", titleKey: "ui.formatCodeBlock", binding: "mod+alt+c" },
  { format: "math", titleKey: "ui.formatMath", binding: "mod+alt+m" },
  { format: "rule", titleKey: "ui.formatRule", binding: "mod+alt+r" },
  { format: "footnote", titleKey: "ui.formatFootnote", binding: "mod+alt+f" },
  { format: "table", titleKey: "ui.formatTable", binding: "mod+t", submenuKey: TABLE },
  ...(
    [
      ["tableRowAbove", "ui.formatTableRowAbove"],
      ["tableRowBelow", "ui.formatTableRowBelow"],
      ["tableRowRemove", "ui.formatTableRowRemove"],
      ["tableColumnLeft", "ui.formatTableColumnLeft"],
      ["tableColumnRight", "ui.formatTableColumnRight"],
      ["tableColumnRemove", "ui.formatTableColumnRemove"],
      ["tableAlignLeft", "ui.formatTableAlignLeft"],
      ["tableAlignCenter", "ui.formatTableAlignCenter"],
      ["tableAlignRight", "ui.formatTableAlignRight"],
      ["tableAlignNone", "ui.formatTableAlignNone"],
    ] as const
  ).map(([format, titleKey]): FormatSpec => ({ format, titleKey, binding: null, submenuKey: TABLE, inTable: true })),
];

/** The command id of a format: "format.bold". */
export const commandId = (format: Format) => `format.${format}`;

/** The heading level of a heading format, else 0. */
export const headingLevel = (format: Format) => (/^heading([1-6])$/.exec(format) ? Number(format.slice(7)) : 0);
