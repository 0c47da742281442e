// The region the writer picks on a frame: rectangles in page units of the overlay, its
// eight handles, and the windows it can snap to.

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A window of the capture as this overlay's monitor sees it (the core's "LocalWindow"). */
export interface LocalWindow extends Rect {
  title: string;
  app: string;
}

export type Handle = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";

export const HANDLES: readonly Handle[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

/** How far from a handle's centre a press still takes the handle, in page units. */
export const HANDLE_REACH = 6;

/** The rectangle spanned by two corners, whichever way the drag went. */
export function span(a: Point, b: Point): Rect {
  return {
    x: Math.min(a.x, b.x),
    y: Math.min(a.y, b.y),
    width: Math.abs(b.x - a.x),
    height: Math.abs(b.y - a.y),
  };
}

/** The part of `rect` inside `bounds`; a rectangle without area when they do not meet. */
export function clip(rect: Rect, bounds: Rect): Rect {
  const x = Math.max(rect.x, bounds.x);
  const y = Math.max(rect.y, bounds.y);
  const right = Math.min(rect.x + rect.width, bounds.x + bounds.width);
  const bottom = Math.min(rect.y + rect.height, bounds.y + bounds.height);
  return { x, y, width: Math.max(0, right - x), height: Math.max(0, bottom - y) };
}

/** Whether the half-open rectangle holds the point (its right and bottom edges do not). */
export function holds(rect: Rect, p: Point): boolean {
  return p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
}

/** The front-most window under the pointer; the list runs front to back. */
export function windowUnder(windows: readonly LocalWindow[], p: Point): LocalWindow | undefined {
  return windows.find((w) => holds(w, p));
}

/** The centre of a handle of the rectangle. */
export function handlePoint(rect: Rect, handle: Handle): Point {
  const left = rect.x;
  const right = rect.x + rect.width;
  const top = rect.y;
  const bottom = rect.y + rect.height;
  const middleX = rect.x + rect.width / 2;
  const middleY = rect.y + rect.height / 2;
  return {
    x: handle.includes("w") ? left : handle.includes("e") ? right : middleX,
    y: handle.startsWith("n") ? top : handle.startsWith("s") ? bottom : middleY,
  };
}

/** The handle a press at `p` takes: the nearest within reach, corners before edges. */
export function handleAt(rect: Rect, p: Point): Handle | undefined {
  let best: Handle | undefined;
  let bestDistance = Infinity;
  for (const handle of HANDLES) {
    const at = handlePoint(rect, handle);
    const distance = Math.max(Math.abs(at.x - p.x), Math.abs(at.y - p.y));
    if (distance <= HANDLE_REACH && distance < bestDistance) {
      best = handle;
      bestDistance = distance;
    }
  }
  return best;
}

/**
 * The rectangle after its handle was dragged to `p`, kept inside `bounds`. The dragged edges
 * follow the pointer; pulled past the opposite edge, the rectangle turns over instead of
 * getting a negative size.
 */
export function resize(rect: Rect, handle: Handle, p: Point, bounds: Rect): Rect {
  let left = rect.x;
  let top = rect.y;
  let right = rect.x + rect.width;
  let bottom = rect.y + rect.height;
  if (handle.includes("w")) left = p.x;
  if (handle.includes("e")) right = p.x;
  if (handle.startsWith("n")) top = p.y;
  if (handle.startsWith("s")) bottom = p.y;
  return clip(span({ x: left, y: top }, { x: right, y: bottom }), bounds);
}

/** The rectangle moved by (dx, dy), stopped at the edges of `bounds` with its size kept. */
export function move(rect: Rect, dx: number, dy: number, bounds: Rect): Rect {
  const x = Math.min(Math.max(rect.x + dx, bounds.x), bounds.x + bounds.width - rect.width);
  const y = Math.min(Math.max(rect.y + dy, bounds.y), bounds.y + bounds.height - rect.height);
  return { ...rect, x, y };
}

/** The region's size in the frame's pixels, as the size label shows it ("640 × 480"). */
export function pixelSize(rect: Rect, scale: number): { width: number; height: number } {
  return { width: Math.round(rect.width * scale), height: Math.round(rect.height * scale) };
}

/** A drag shorter than this, in page units, is a click (it picks the window under it). */
export const CLICK_SLOP = 3;

export function isClick(from: Point, to: Point): boolean {
  return Math.abs(to.x - from.x) < CLICK_SLOP && Math.abs(to.y - from.y) < CLICK_SLOP;
}
