// Drawing the overlay on a canvas: the frame dimmed outside the region, the annotations, and
// the finished picture of the region alone. Coordinates are page units; the canvas maps
// them to the frame's pixels by `scale`.

import { arrowHead, box, mosaicCell, mosaicCells, type Annotation } from "./annotations";
import { HANDLES, handlePoint, type LocalWindow, type Rect } from "./geometry";

const DIM = "rgba(0, 0, 0, 0.45)";
const OUTLINE = "#1e88e5";

export function drawAnnotation(ctx: CanvasRenderingContext2D, a: Annotation, frame: CanvasImageSource, scale: number): void {
  ctx.save();
  ctx.strokeStyle = ctx.fillStyle = a.style.color;
  ctx.lineWidth = a.style.width;
  ctx.lineCap = ctx.lineJoin = "round";
  switch (a.kind) {
    case "rectangle": {
      const r = box(a);
      ctx.strokeRect(r.x, r.y, r.width, r.height);
      break;
    }
    case "ellipse": {
      const r = box(a);
      ctx.beginPath();
      ctx.ellipse(r.x + r.width / 2, r.y + r.height / 2, r.width / 2, r.height / 2, 0, 0, 2 * Math.PI);
      ctx.stroke();
      break;
    }
    case "line":
    case "arrow": {
      ctx.beginPath();
      ctx.moveTo(a.from.x, a.from.y);
      ctx.lineTo(a.to.x, a.to.y);
      ctx.stroke();
      if (a.kind === "arrow") {
        const [left, right] = arrowHead(a.from, a.to, a.style.width);
        ctx.beginPath();
        ctx.moveTo(a.to.x, a.to.y);
        ctx.lineTo(left.x, left.y);
        ctx.lineTo(right.x, right.y);
        ctx.closePath();
        ctx.fill();
      }
      break;
    }
    case "pen":
    case "highlighter": {
      if (a.kind === "highlighter") {
        ctx.globalAlpha = 0.4;
        ctx.lineWidth = a.style.width * 4;
        ctx.lineCap = "square";
      }
      ctx.beginPath();
      a.points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
      ctx.stroke();
      break;
    }
    case "text":
      ctx.font = `${Math.max(12, a.style.width * 6)}px system-ui, sans-serif`;
      ctx.textBaseline = "top";
      ctx.fillText(a.text, a.at.x, a.at.y);
      break;
    case "marker": {
      const radius = Math.max(10, a.style.width * 3);
      ctx.beginPath();
      ctx.arc(a.at.x, a.at.y, radius, 0, 2 * Math.PI);
      ctx.fill();
      ctx.fillStyle = "#fff";
      ctx.font = `bold ${radius}px system-ui, sans-serif`;
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillText(String(a.number), a.at.x, a.at.y);
      break;
    }
    case "mosaic":
      drawMosaic(ctx, box(a), mosaicCell(a.style.width), frame, scale);
      break;
  }
  ctx.restore();
}

// Each cell takes the frame's colour at its centre, read by drawing that one pixel large.
function drawMosaic(ctx: CanvasRenderingContext2D, rect: Rect, cell: number, frame: CanvasImageSource, scale: number): void {
  ctx.imageSmoothingEnabled = false;
  for (const c of mosaicCells(rect, cell)) {
    const x = (c.x + c.width / 2) * scale;
    const y = (c.y + c.height / 2) * scale;
    ctx.drawImage(frame, Math.floor(x), Math.floor(y), 1, 1, c.x, c.y, c.width, c.height);
  }
}

/** The whole overlay: the frame, dimmed but for the region, its outline and handles, the annotations. */
export function drawOverlay(
  ctx: CanvasRenderingContext2D,
  frame: CanvasImageSource,
  size: { width: number; height: number },
  scale: number,
  region: Rect | null,
  annotations: readonly Annotation[],
  hovered: LocalWindow | undefined,
): void {
  ctx.clearRect(0, 0, size.width, size.height);
  ctx.drawImage(frame, 0, 0, size.width, size.height);
  for (const a of annotations) drawAnnotation(ctx, a, frame, scale);
  ctx.fillStyle = DIM;
  const lit = region ?? hovered;
  if (!lit) {
    ctx.fillRect(0, 0, size.width, size.height);
    return;
  }
  // Four bands around the lit rectangle.
  ctx.fillRect(0, 0, size.width, lit.y);
  ctx.fillRect(0, lit.y + lit.height, size.width, size.height - lit.y - lit.height);
  ctx.fillRect(0, lit.y, lit.x, lit.height);
  ctx.fillRect(lit.x + lit.width, lit.y, size.width - lit.x - lit.width, lit.height);
  ctx.strokeStyle = OUTLINE;
  ctx.lineWidth = region ? 1 : 3;
  ctx.strokeRect(lit.x + 0.5, lit.y + 0.5, lit.width - 1, lit.height - 1);
  if (!region) return;
  ctx.fillStyle = "#fff";
  for (const handle of HANDLES) {
    const p = handlePoint(region, handle);
    ctx.fillRect(p.x - 4, p.y - 4, 8, 8);
    ctx.strokeRect(p.x - 4, p.y - 4, 8, 8);
  }
}

/** The region with its annotations at the frame's full resolution, as a PNG file. */
export async function finishedPicture(frame: CanvasImageSource, scale: number, region: Rect, annotations: readonly Annotation[]): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(region.width * scale);
  canvas.height = Math.round(region.height * scale);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no 2D canvas");
  ctx.scale(scale, scale);
  ctx.translate(-region.x, -region.y);
  ctx.drawImage(frame, region.x * scale, region.y * scale, canvas.width, canvas.height, region.x, region.y, region.width, region.height);
  for (const a of annotations) drawAnnotation(ctx, a, frame, scale);
  return new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("no PNG"))), "image/png"));
}
