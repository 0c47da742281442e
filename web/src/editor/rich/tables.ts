// Moving through a table in the writing view: Tab and Shift-Tab go to the next and the
// previous cell, Enter to the cell below; Tab in the last cell and Enter in the last row
// add a row under the table's last and go to its first cell.
import type { Node, ResolvedPos } from "prosemirror-model";
import { type Command, type EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { schema } from "./schema";

export interface CellPlace {
  table: Node;
  /** The position just before the table. */
  tableAt: number;
  row: number;
  column: number;
}

export function cellPlace($pos: ResolvedPos): CellPlace | null {
  for (let depth = $pos.depth; depth >= 2; depth--) {
    if ($pos.node(depth).type !== schema.nodes["table_cell"]) continue;
    return { table: $pos.node(depth - 2), tableAt: $pos.before(depth - 2), row: $pos.index(depth - 2), column: $pos.index(depth - 1) };
  }
  return null;
}

// The position at the end of the text of cell (`row`, `column`), or null when there is none.
function cellEnd(table: Node, tableAt: number, row: number, column: number): number | null {
  if (row < 0 || row >= table.childCount) return null;
  let pos = tableAt + 1;
  for (let r = 0; r < row; r++) pos += table.child(r).nodeSize;
  const cells = table.child(row);
  if (column < 0 || column >= cells.childCount) return null;
  pos += 1;
  for (let c = 0; c < column; c++) pos += cells.child(c).nodeSize;
  return pos + 1 + cells.child(column).content.size;
}

function moveTo(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, pos: number | null): boolean {
  if (pos === null) return false;
  dispatch?.(state.tr.setSelection(TextSelection.create(state.doc, pos)).scrollIntoView());
  return true;
}

// The cell `step` cells on, reading rows left to right; false outside a table or past its ends.
function stepCell(step: 1 | -1): Command {
  return (state, dispatch) => {
    const place = cellPlace(state.selection.$head);
    if (!place) return false;
    const { table, tableAt } = place;
    let { row, column } = place;
    column += step;
    if (column >= table.child(row).childCount) [row, column] = [row + 1, 0];
    if (column < 0 && row > 0) [row, column] = [row - 1, table.child(row - 1).childCount - 1];
    if (row >= table.childCount) return addRow(state, dispatch, place);
    // Before the first cell the cursor stays: a Tab in a table never leaves it by accident.
    return moveTo(state, dispatch, cellEnd(table, tableAt, row, column)) || true;
  };
}

/** A new row like the header: as many empty cells, with pipes on the header's sides. */
export function emptyRow(table: Node): Node {
  const header = table.child(0);
  const cells: Node[] = [];
  header.forEach((cell, _offset, index) => {
    const leading = (cell.attrs["open"] as string).includes("|");
    const open = index > 0 ? " | " : leading ? "| " : "";
    cells.push(schema.node("table_cell", { open, align: cell.attrs["align"] }));
  });
  const close = (header.attrs["close"] as string).includes("|") ? " |" : "";
  return schema.node("table_row", { before: "\n", close }, cells);
}

// Adds an empty row under the last of the table at `place` and puts the cursor in its first cell.
function addRow(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, { table, tableAt }: CellPlace): boolean {
  if (!dispatch) return true;
  const tr = state.tr.insert(tableAt + table.nodeSize - 1, emptyRow(table));
  const added = tr.doc.nodeAt(tableAt) as Node;
  const target = cellEnd(added, tableAt, added.childCount - 1, 0);
  if (target !== null) tr.setSelection(TextSelection.create(tr.doc, target));
  dispatch(tr.scrollIntoView());
  return true;
}

const cellBelow: Command = (state, dispatch) => {
  const place = cellPlace(state.selection.$head);
  if (!place) return false;
  const { table, tableAt, row, column } = place;
  if (row + 1 < table.childCount) return moveTo(state, dispatch, cellEnd(table, tableAt, row + 1, column)) || true;
  return addRow(state, dispatch, place);
};

export const tableKeys: Record<string, Command> = {
  Tab: stepCell(1),
  "Shift-Tab": stepCell(-1),
  Enter: cellBelow,
};
