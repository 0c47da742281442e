// The overlay view of one monitor: its frozen frame, dimmed but for the region the writer
// picks, the annotation tools over it and the output bar. It asks nothing of the core
// itself: its page (page.tsx) gives it the frame's picture and the windows, and takes the
// outcome.
import { useEffect, useMemo, useReducer, useRef, useState } from "preact/hooks";
import { t } from "../i18n";
import { TOOLS, type Tool } from "./annotations";
import { drawOverlay, finishedPicture } from "./draw";
import { pixelSize, type LocalWindow, type Point, type Rect } from "./geometry";
import { Session } from "./session";
import "./overlay.css";

export type Output = "insert" | "clipboard" | "file";

export type Finish = { kind: "cancel" } | { kind: "output"; output: Output; png: Blob };

export interface OverlayProps {
  /** The monitor's frozen picture, in frame pixels. */
  frame: ImageBitmap;
  windows: readonly LocalWindow[];
  /** The monitor in page units, and the frame's pixels per page unit. */
  size: { width: number; height: number };
  scale: number;
  /** Whether the capture came from a document window, which can take the picture. */
  canInsert: boolean;
  onFinish(finish: Finish): void;
}

const TOOL_KEYS: Record<Tool, string> = {
  rectangle: "ui.shotRectangle",
  ellipse: "ui.shotEllipse",
  arrow: "ui.shotArrow",
  line: "ui.shotLine",
  pen: "ui.shotPen",
  highlighter: "ui.shotHighlighter",
  text: "ui.shotText",
  marker: "ui.shotMarker",
  mosaic: "ui.shotMosaic",
};

const WIDTHS = [2, 3, 5, 8];

export function Overlay({ frame, windows, size, scale, canInsert, onFinish }: OverlayProps) {
  const bounds: Rect = { x: 0, y: 0, ...size };
  const session = useMemo(() => new Session(bounds, windows), [frame]);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [hovered, setHovered] = useState<LocalWindow | undefined>(undefined);
  const canvas = useRef<HTMLCanvasElement>(null);

  const region = session.region;
  const shown = session.drawing ? [...session.picture.annotations, session.drawing] : session.picture.annotations;
  const annotations = session.typing ? [...shown, session.typing] : shown;
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    drawOverlay(ctx, frame, size, scale, region, annotations, hovered);
  });

  const finish = async (output: Output) => {
    const outcome = session.confirm();
    if (!outcome || outcome.kind !== "confirm") return;
    onFinish({ kind: "output", output, png: await finishedPicture(frame, scale, outcome.region, outcome.annotations) });
  };
  const confirmOutput: Output = canInsert ? "insert" : "clipboard";

  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        if (session.escape()) onFinish({ kind: "cancel" });
      } else if (event.key === "Enter") {
        void finish(confirmOutput);
      } else if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "z") {
        if (event.shiftKey) session.redo();
        else session.undo();
      } else if (event.key === "Backspace") {
        session.type("", true);
      } else if ([...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
        // One character (a letter beyond the first plane is two code units) for the text typed.
        if (!session.type(event.key)) return;
      } else {
        return;
      }
      event.preventDefault();
      redraw(0);
    };
    window.addEventListener("keydown", key);
    return () => window.removeEventListener("keydown", key);
  });

  const at = (event: PointerEvent): Point => {
    const box = canvas.current!.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };
  const pointer = {
    onPointerDown: (event: PointerEvent) => {
      canvas.current?.setPointerCapture(event.pointerId);
      session.press(at(event), event.shiftKey);
      redraw(0);
    },
    onPointerMove: (event: PointerEvent) => {
      if (event.buttons) session.drag(at(event), event.shiftKey);
      else setHovered(session.windowAt(at(event)));
      redraw(0);
    },
    onPointerUp: (event: PointerEvent) => {
      session.release(at(event));
      redraw(0);
    },
    onDblClick: () => void finish(confirmOutput),
  };

  const pixels = region && pixelSize(region, scale);
  return (
    <div class="kb-shot" style={{ width: `${size.width}px`, height: `${size.height}px` }}>
      <canvas
        ref={canvas}
        class="kb-shot-canvas"
        width={Math.round(size.width * scale)}
        height={Math.round(size.height * scale)}
        style={{ width: `${size.width}px`, height: `${size.height}px` }}
        {...pointer}
      />
      {region && pixels && (
        <>
          <div class="kb-shot-size" style={{ left: `${region.x}px`, top: `${Math.max(0, region.y - 24)}px` }}>
            {pixels.width} × {pixels.height}
          </div>
          <div
            class="kb-shot-bar"
            role="toolbar"
            aria-label={t("ui.shotTools")}
            style={{ left: `${region.x}px`, top: `${Math.min(size.height - 40, region.y + region.height + 8)}px` }}
          >
            {TOOLS.map((tool) => (
              <button
                key={tool}
                type="button"
                class={`kb-shot-tool kb-shot-${tool}`}
                title={t(TOOL_KEYS[tool])}
                aria-label={t(TOOL_KEYS[tool])}
                aria-pressed={session.tool === tool}
                onClick={() => {
                  session.tool = session.tool === tool ? null : tool;
                  redraw(0);
                }}
              />
            ))}
            <input
              type="color"
              title={t("ui.shotColor")}
              aria-label={t("ui.shotColor")}
              value={session.style.color}
              onInput={(event) => {
                session.style = { ...session.style, color: event.currentTarget.value };
                redraw(0);
              }}
            />
            <select
              title={t("ui.shotWidth")}
              aria-label={t("ui.shotWidth")}
              value={String(session.style.width)}
              onChange={(event) => {
                session.style = { ...session.style, width: Number(event.currentTarget.value) };
                redraw(0);
              }}
            >
              {WIDTHS.map((width) => (
                <option key={width} value={String(width)}>
                  {width}
                </option>
              ))}
            </select>
            <button type="button" disabled={!session.canUndo} onClick={() => (session.undo(), redraw(0))}>
              {t("ui.undo")}
            </button>
            <button type="button" disabled={!session.canRedo} onClick={() => (session.redo(), redraw(0))}>
              {t("ui.redo")}
            </button>
            <span class="kb-shot-gap" />
            {canInsert && (
              <button type="button" class="kb-shot-primary" onClick={() => void finish("insert")}>
                {t("ui.shotInsert")}
              </button>
            )}
            <button type="button" onClick={() => void finish("clipboard")}>
              {t("ui.copy")}
            </button>
            <button type="button" onClick={() => void finish("file")}>
              {t("ui.save")}
            </button>
            <button type="button" onClick={() => onFinish({ kind: "cancel" })}>
              {t("ui.cancel")}
            </button>
          </div>
        </>
      )}
    </div>
  );
}
