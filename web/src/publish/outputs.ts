// The replies of the long image: its pages and the files it saved.
import type { Loss } from "../services/replies";

/** One page of the long image: a PNG in base64 and its size in pixels. */
export type LongPage = { height: number; png: string; width: number };

export type LongImage = { losses: Loss[]; pages: LongPage[] };

/** The page files written, in page order. */
export type LongImageSaved = { paths: string[] };
