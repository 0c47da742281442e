// The long image's choices: the page widths, scales, shapes and breaks the core draws, the
// choices the dialog starts from, and the watermark as it is sent.
import type { LongOptions } from "../services/requests.gen";

export const WIDTHS: readonly number[] = [750, 1080, 1242];
export const SCALES: readonly number[] = [2, 3];
export const RATIOS: readonly LongOptions["ratio"][] = ["whole", "3:4", "9:16", "1:1", "2.35:1"];
export const BREAKS: readonly LongOptions["breaks"][] = ["headings", "auto"];
/** The most characters of a watermark that reach the page. */
const WATERMARK_CHARS = 40;

/** What a new dialog starts from: 3:4 pages 1080 pixels wide at three pixels a point, cut where full. */
export const LONG_DEFAULTS: LongOptions = { ratio: "3:4", width: 1080, scale: 3, breaks: "auto", watermark: "", pageNumbers: false };

/** The first 40 characters (not UTF-16 units) of a watermark, as far as it may be typed. */
export const typedWatermark = (text: string) => [...text].slice(0, WATERMARK_CHARS).join("");

/** The choices as sent: the watermark as the page shows it, trimmed and then cut to 40 characters. */
export const longOptions = (choice: LongOptions): LongOptions => ({ ...choice, watermark: typedWatermark(choice.watermark.trim()) });
