// A width dragged by a handle: the pointer's way along the reading direction (reversed in a
// right-to-left interface) added to the width it had, kept within its bounds, told while
// dragging and once more at the release.
export interface Dragged {
  /** The width as the drag began. */
  from: number;
  least: number;
  most: number;
  /** Whether the width grows as the pointer moves toward the reading direction's end. */
  growsForward: boolean;
  moving(width: number): void;
  done(width: number): void;
}

export function dragWidth(event: PointerEvent, dragged: Dragged): void {
  const handle = event.currentTarget as HTMLElement;
  const rtl = getComputedStyle(handle).direction === "rtl";
  const start = event.clientX;
  const width = (x: number) => {
    const forward = (x - start) * (rtl ? -1 : 1);
    const grown = dragged.from + (dragged.growsForward ? forward : -forward);
    return Math.round(Math.min(dragged.most, Math.max(dragged.least, grown)));
  };
  event.preventDefault();
  handle.setPointerCapture(event.pointerId);
  const move = (e: PointerEvent) => dragged.moving(width(e.clientX));
  const up = (e: PointerEvent) => {
    handle.removeEventListener("pointermove", move);
    handle.removeEventListener("pointerup", up);
    handle.removeEventListener("pointercancel", up);
    dragged.done(width(e.clientX));
  };
  handle.addEventListener("pointermove", move);
  handle.addEventListener("pointerup", up);
  handle.addEventListener("pointercancel", up);
}
