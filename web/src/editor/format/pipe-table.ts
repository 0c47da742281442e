// The table commands on Markdown text, for the source view: the pipe table around the caret
// gains or loses a row (one line, the others as written), or a column, or a column changes
// its alignment (the table written again, one space around each cell).
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { TableFormat } from "./list";

type Align = "left" | "center" | "right" | null;

interface PipeTable {
  /** The numbers of its first and last lines. */
  first: number;
  last: number;
  /** Each row's cells as written between the pipes, trimmed; the alignment row left out. */
  rows: string[][];
  aligns: Align[];
  /** The caret's row (0 the header, which the alignment row counts as) and column. */
  row: number;
  column: number;
  indent: string;
}

// The cells of a row: the stretches between pipes not escaped, the outer pipes left out.
function cells(line: string): string[] {
  const inner = line
    .trim()
    .replace(/^\|/, "")
    .replace(/(?<!\\)\|$/, "");
  return inner.split(/(?<!\\)\|/).map((cell) => cell.trim());
}

const ALIGNMENT = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;

function alignOf(cell: string): Align {
  const [left, right] = [cell.startsWith(":"), cell.endsWith(":")];
  return left && right ? "center" : right ? "right" : left ? "left" : null;
}

/** The pipe table holding the caret: lines with pipes about it, the second its alignment row. */
function tableAt(state: EditorState): PipeTable | null {
  const doc = state.doc;
  const head = state.selection.main.head;
  const at = doc.lineAt(head);
  const inTable = (n: number) => n >= 1 && n <= doc.lines && doc.line(n).text.includes("|") && doc.line(n).text.trim() !== "";
  if (!inTable(at.number)) return null;
  let first = at.number;
  while (inTable(first - 1)) first--;
  let last = at.number;
  while (inTable(last + 1)) last++;
  if (last === first || !ALIGNMENT.test(doc.line(first + 1).text)) return null;
  const header = cells(doc.line(first).text);
  const aligns = cells(doc.line(first + 1).text).map(alignOf);
  if (aligns.length !== header.length) return null;
  const rows = [header];
  for (let n = first + 2; n <= last; n++) rows.push(cells(doc.line(n).text));
  const before = doc.sliceString(at.from, head);
  const pipes = (before.match(/(?<!\\)\|/g) ?? []).length;
  const leading = at.text.trimStart().startsWith("|") ? 1 : 0;
  return {
    first,
    last,
    rows,
    aligns,
    row: Math.max(0, at.number - first - 1),
    column: Math.max(0, Math.min(pipes - leading, header.length - 1)),
    indent: /^[ \t]*/.exec(doc.line(first).text)![0],
  };
}

const SPEC: Readonly<Record<string, string>> = { left: ":---", center: ":---:", right: "---:" };

const rowLine = (indent: string, row: readonly string[]) => `${indent}| ${row.join(" | ")} |`;

// The table written again from `table`'s rows and alignments, the caret at the start of
// cell (`row`, `column`).
function rewrite(state: EditorState, table: PipeTable, row: number, column: number): TransactionSpec {
  const lines = [rowLine(table.indent, table.rows[0]!), `${table.indent}| ${table.aligns.map((a) => (a ? SPEC[a] : "---")).join(" | ")} |`];
  for (const cellsOfRow of table.rows.slice(1)) lines.push(rowLine(table.indent, cellsOfRow));
  const from = state.doc.line(table.first).from;
  const text = lines.join("\n");
  const lineIndex = row === 0 ? 0 : row + 1;
  let anchor = from;
  for (let i = 0; i < lineIndex; i++) anchor += lines[i]!.length + 1;
  const cellsOfRow = table.rows[row]!;
  anchor += table.indent.length + 2;
  for (let c = 0; c < column && c < cellsOfRow.length; c++) anchor += cellsOfRow[c]!.length + 3;
  return { changes: { from, to: state.doc.line(table.last).to, insert: text }, selection: { anchor } };
}

/** The edit of a table format at the caret, or null outside a table (or for a header row asked to go). */
export function tableEdit(state: EditorState, format: TableFormat): TransactionSpec | null {
  const table = tableAt(state);
  if (!table) return null;
  const width = table.rows[0]!.length;
  const { row, column } = table;
  const doc = state.doc;
  const empty = rowLine(
    table.indent,
    Array.from({ length: width }, () => ""),
  );
  switch (format) {
    case "tableRowAbove":
    case "tableRowBelow": {
      if (format === "tableRowAbove" && row === 0) return null;
      // Below the header means below the alignment row.
      const line = doc.line(format === "tableRowAbove" ? table.first + row + 1 : table.first + (row === 0 ? 1 : row + 1));
      const insertAt = format === "tableRowAbove" ? line.from : line.to;
      const insert = format === "tableRowAbove" ? `${empty}\n` : `\n${empty}`;
      const start = format === "tableRowAbove" ? insertAt : insertAt + 1;
      return { changes: { from: insertAt, insert }, selection: { anchor: start + table.indent.length + 2 } };
    }
    case "tableRowRemove": {
      if (row === 0) return null;
      const line = doc.line(table.first + row + 1);
      const from = line.from - 1;
      return { changes: { from, to: line.to }, selection: { anchor: doc.line(table.first + row).from + table.indent.length + 2 } };
    }
    case "tableColumnLeft":
    case "tableColumnRight": {
      const at = column + (format === "tableColumnRight" ? 1 : 0);
      for (const cellsOfRow of table.rows) if (at <= cellsOfRow.length) cellsOfRow.splice(at, 0, "");
      table.aligns.splice(at, 0, null);
      return rewrite(state, table, row, at);
    }
    case "tableColumnRemove": {
      if (width < 2) return null;
      for (const cellsOfRow of table.rows) cellsOfRow.splice(column, 1);
      table.aligns.splice(column, 1);
      return rewrite(state, table, row, Math.min(column, width - 2));
    }
    default: {
      const to: Align = format === "tableAlignLeft" ? "left" : format === "tableAlignCenter" ? "center" : format === "tableAlignRight" ? "right" : null;
      table.aligns[column] = to;
      return rewrite(state, table, row, column);
    }
  }
}

/** Whether the caret stands in a pipe table. */
export const inPipeTable = (state: EditorState): boolean => tableAt(state) !== null;
