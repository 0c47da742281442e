// The table commands of the writing view: a new table, rows and columns added and removed
// around the caret's cell, and a column's alignment. What stands between the cells of the
// rows touched stays as written; the alignment row is written again for a change of its
// columns, keeping its outer pipes.
import { Fragment, type Node } from "prosemirror-model";
import { type Command, TextSelection, type Transaction } from "prosemirror-state";
import { cellPlace, type CellPlace, emptyRow } from "../rich/tables";
import { schema } from "../rich/schema";
import type { InsertFormat, TableFormat } from "./list";
import { putBlock } from "./put";

const nodes = schema.nodes;
type Align = "left" | "center" | "right" | null;

const SPEC: Readonly<Record<string, string>> = { left: ":---", center: ":---:", right: "---:" };

/** The alignment row for `aligns`, with the outer pipes `written` has. */
export function alignmentRow(written: string, aligns: readonly Align[]): string {
  const leading = /^\s*\|/.test(written);
  const trailing = /\|\s*$/.test(written);
  const cells = aligns.map((align) => (align ? SPEC[align] : "---")).join(" | ");
  return `\n${leading ? "| " : ""}${cells}${trailing ? " |" : ""}`;
}

const aligns = (table: Node): Align[] => table.child(0).children.map((cell) => cell.attrs["align"] as Align);

// The position just inside cell (`row`, `column`) of the table at `tableAt` in `doc`.
function cellStart(doc: Node, tableAt: number, row: number, column: number): number {
  const table = doc.nodeAt(tableAt)!;
  let pos = tableAt + 1;
  for (let r = 0; r < row; r++) pos += table.child(r).nodeSize;
  pos += 1;
  for (let c = 0; c < column; c++) pos += table.child(row).child(c).nodeSize;
  return pos + 1;
}

// Runs `edit` on the caret's table; false outside one, or where `edit` refuses.
function inTable(edit: (tr: Transaction, place: CellPlace) => boolean): Command {
  return (state, dispatch) => {
    const place = cellPlace(state.selection.$head);
    if (!place) return false;
    const tr = state.tr;
    if (!edit(tr, place)) return false;
    dispatch?.(tr.scrollIntoView());
    return true;
  };
}

// A row like the header's, empty, added above (`side` 0) or below (1) the caret's; none
// above the header.
const addRow = (side: 0 | 1) =>
  inTable((tr, { table, tableAt, row, column }) => {
    const at = row + side;
    if (at === 0) return false;
    let pos = tableAt + 1;
    for (let r = 0; r < at; r++) pos += table.child(r).nodeSize;
    tr.insert(pos, emptyRow(table));
    tr.setSelection(TextSelection.create(tr.doc, cellStart(tr.doc, tableAt, at, Math.min(column, tr.doc.nodeAt(tableAt)!.child(at).childCount - 1))));
    return true;
  });

// The caret's row goes; the header stays.
const removeRow = inTable((tr, { table, tableAt, row, column }) => {
  if (row === 0) return false;
  let pos = tableAt + 1;
  for (let r = 0; r < row; r++) pos += table.child(r).nodeSize;
  tr.delete(pos, pos + table.child(row).nodeSize);
  const left = tr.doc.nodeAt(tableAt)!;
  const next = Math.min(row, left.childCount - 1);
  tr.setSelection(TextSelection.create(tr.doc, cellStart(tr.doc, tableAt, next, Math.min(column, left.child(next).childCount - 1))));
  return true;
});

// Each row's cells as they stand after `change`, the table's attributes with the alignment
// row written for `newAligns`: the table put in place of the old one.
function rebuild(tr: Transaction, table: Node, tableAt: number, change: (cells: readonly Node[], row: Node) => readonly Node[], newAligns: Align[]): void {
  const rows = table.children.map((row) => row.copy(Fragment.from([...change(row.children, row)])));
  const made = table.type.create({ ...table.attrs, delimiter: alignmentRow(table.attrs["delimiter"], newAligns) }, rows);
  tr.replaceWith(tableAt, tableAt + table.nodeSize, made);
}

// An empty column added left (`side` 0) or right (1) of the caret's.
const addColumn = (side: 0 | 1) =>
  inTable((tr, { table, tableAt, row, column }) => {
    const at = column + side;
    const newAligns = aligns(table);
    newAligns.splice(at, 0, null);
    rebuild(
      tr,
      table,
      tableAt,
      (cells, line) => {
        if (at > cells.length) return cells;
        const out = [...cells];
        const open = at === 0 ? (cells[0]?.attrs["open"] ?? "| ") : " | ";
        if (at === 0 && out[0]) out[0] = out[0].type.create({ ...out[0].attrs, open: " | " }, out[0].content);
        out.splice(at, 0, nodes["table_cell"]!.create({ open, header: line.attrs["header"], align: null }));
        return out;
      },
      newAligns,
    );
    tr.setSelection(TextSelection.create(tr.doc, cellStart(tr.doc, tableAt, row, at)));
    return true;
  });

// The caret's column goes; the last one stays.
const removeColumn = inTable((tr, { table, tableAt, row, column }) => {
  if (table.child(0).childCount < 2) return false;
  const newAligns = aligns(table);
  newAligns.splice(column, 1);
  rebuild(
    tr,
    table,
    tableAt,
    (cells) => {
      if (column >= cells.length || cells.length < 2) return cells;
      const out = [...cells];
      const [gone] = out.splice(column, 1);
      if (column === 0) out[0] = out[0]!.type.create({ ...out[0]!.attrs, open: gone!.attrs["open"] }, out[0]!.content);
      return out;
    },
    newAligns,
  );
  const cells = tr.doc.nodeAt(tableAt)!.child(row).childCount;
  tr.setSelection(TextSelection.create(tr.doc, cellStart(tr.doc, tableAt, row, Math.min(column, cells - 1))));
  return true;
});

// The caret's column aligned so.
const align = (to: Align) =>
  inTable((tr, { table, tableAt, row, column }) => {
    const newAligns = aligns(table);
    newAligns[column] = to;
    const at = tr.selection.head - cellStart(tr.doc, tableAt, row, column);
    rebuild(
      tr,
      table,
      tableAt,
      (cells) => cells.map((cell, index) => (index === column ? cell.type.create({ ...cell.attrs, align: to }, cell.content) : cell)),
      newAligns,
    );
    tr.setSelection(TextSelection.create(tr.doc, cellStart(tr.doc, tableAt, row, column) + at));
    return true;
  });

// A table of two columns, a header and one row, empty, the caret in its first cell.
const insertTable: Command = (state, dispatch) => {
  const header = schema.node("table_row", { before: "", close: " |", header: true }, [
    schema.node("table_cell", { open: "| ", header: true }),
    schema.node("table_cell", { open: " | ", header: true }),
  ]);
  const shell = schema.node("table", { delimiter: alignmentRow("|", [null, null]) }, [header]);
  const table = shell.copy(shell.content.addToEnd(emptyRow(shell)));
  return putBlock(state, dispatch, table, 3);
};

export const tableCommands: Readonly<Record<TableFormat | Extract<InsertFormat, "table">, Command>> = {
  table: insertTable,
  tableRowAbove: addRow(0),
  tableRowBelow: addRow(1),
  tableRowRemove: removeRow,
  tableColumnLeft: addColumn(0),
  tableColumnRight: addColumn(1),
  tableColumnRemove: removeColumn,
  tableAlignLeft: align("left"),
  tableAlignCenter: align("center"),
  tableAlignRight: align("right"),
  tableAlignNone: align(null),
};
