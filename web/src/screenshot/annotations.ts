// The annotations drawn over a region: what each tool makes from a press and a drag, and the
// shapes the drawing needs (arrow heads, mosaic cells). Points are in page units of the
// overlay; nothing here draws.

import { span, type Point, type Rect } from "./geometry";

export type Tool = "rectangle" | "ellipse" | "arrow" | "line" | "pen" | "highlighter" | "text" | "marker" | "mosaic";

export const TOOLS: readonly Tool[] = ["rectangle", "ellipse", "arrow", "line", "pen", "highlighter", "text", "marker", "mosaic"];

export interface Style {
  color: string;
  width: number;
}

export type Annotation =
  | { kind: "rectangle" | "ellipse" | "mosaic" | "arrow" | "line"; from: Point; to: Point; style: Style }
  | { kind: "pen" | "highlighter"; points: Point[]; style: Style }
  | { kind: "text"; at: Point; text: string; style: Style }
  | { kind: "marker"; at: Point; number: number; style: Style };

/** The number the next marker gets: one past the highest so far, 1 for the first. */
export function nextMarker(annotations: readonly Annotation[]): number {
  let highest = 0;
  for (const a of annotations) if (a.kind === "marker") highest = Math.max(highest, a.number);
  return highest + 1;
}

/** What a press of the tool at `p` starts. A text starts empty; the writer types into it. */
export function begin(tool: Tool, p: Point, style: Style, existing: readonly Annotation[]): Annotation {
  switch (tool) {
    case "pen":
    case "highlighter":
      return { kind: tool, points: [p], style };
    case "text":
      return { kind: "text", at: p, text: "", style };
    case "marker":
      return { kind: "marker", at: p, number: nextMarker(existing), style };
    default:
      return { kind: tool, from: p, to: p, style };
  }
}

/**
 * The annotation as the drag reaches `p`. With `constrain` (Shift held) rectangles, ellipses
 * and mosaics become squares and circles, lines and arrows keep to steps of 45 degrees.
 * Texts and markers stay where they were put.
 */
export function extend(a: Annotation, p: Point, constrain = false): Annotation {
  switch (a.kind) {
    case "pen":
    case "highlighter": {
      const last = a.points[a.points.length - 1];
      if (last && last.x === p.x && last.y === p.y) return a;
      return { ...a, points: [...a.points, p] };
    }
    case "text":
    case "marker":
      return a;
    case "arrow":
    case "line":
      return { ...a, to: constrain ? snapAngle(a.from, p) : p };
    default:
      return { ...a, to: constrain ? square(a.from, p) : p };
  }
}

function square(from: Point, p: Point): Point {
  const side = Math.max(Math.abs(p.x - from.x), Math.abs(p.y - from.y));
  return { x: from.x + Math.sign(p.x - from.x || 1) * side, y: from.y + Math.sign(p.y - from.y || 1) * side };
}

function snapAngle(from: Point, p: Point): Point {
  const dx = p.x - from.x;
  const dy = p.y - from.y;
  const length = Math.hypot(dx, dy);
  const step = Math.PI / 4;
  const angle = Math.round(Math.atan2(dy, dx) / step) * step;
  return { x: from.x + round6(Math.cos(angle) * length), y: from.y + round6(Math.sin(angle) * length) };
}

// Cos and sin of multiples of 45 degrees leave crumbs (6e-17) that would tilt a line.
function round6(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

/** Whether the annotation shows nothing and is dropped when the press ends: a shape without area or length, an empty text. */
export function isEmpty(a: Annotation): boolean {
  switch (a.kind) {
    case "pen":
    case "highlighter":
      return a.points.length < 2;
    case "text":
      return a.text.trim() === "";
    case "marker":
      return false;
    case "arrow":
    case "line":
      return a.from.x === a.to.x && a.from.y === a.to.y;
    default:
      return a.from.x === a.to.x || a.from.y === a.to.y;
  }
}

/** The box a rectangle, ellipse or mosaic covers. */
export function box(a: { from: Point; to: Point }): Rect {
  return span(a.from, a.to);
}

/** The two back corners of an arrow's head at `to`, its size growing with the line width. */
export function arrowHead(from: Point, to: Point, width: number): [Point, Point] {
  const angle = Math.atan2(to.y - from.y, to.x - from.x);
  const length = Math.min(Math.max(4 * width, 10), Math.hypot(to.x - from.x, to.y - from.y));
  const spread = Math.PI / 7;
  return [
    { x: to.x - length * Math.cos(angle - spread), y: to.y - length * Math.sin(angle - spread) },
    { x: to.x - length * Math.cos(angle + spread), y: to.y - length * Math.sin(angle + spread) },
  ];
}

/**
 * The cells a mosaic paints over `rect`, each filled with one colour of the picture beneath:
 * squares of `cell` units from the rectangle's corner, the last row and column cut to fit.
 */
export function mosaicCells(rect: Rect, cell: number): Rect[] {
  const cells: Rect[] = [];
  for (let y = rect.y; y < rect.y + rect.height; y += cell)
    for (let x = rect.x; x < rect.x + rect.width; x += cell)
      cells.push({
        x,
        y,
        width: Math.min(cell, rect.x + rect.width - x),
        height: Math.min(cell, rect.y + rect.height - y),
      });
  return cells;
}

/** The side of a mosaic's cells for a line width: coarse enough that text beneath cannot be read. */
export function mosaicCell(width: number): number {
  return Math.max(8, width * 4);
}
