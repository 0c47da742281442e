// The replies of the publishing outputs that are files rather than a copy: the long image's
// pages and the files it saved, and the static-site post (or what is in its way).
import type { Loss } from "../services/replies";

/** One page of the long image: a PNG in base64 and its size in pixels. */
export type LongPage = { height: number; png: string; width: number };

export type LongImage = { losses: Loss[]; pages: LongPage[] };

/** The page files written, in page order. */
export type LongImageSaved = { paths: string[] };

/** The post's files already in the site, relative to its folder; nothing was written. */
export type SiteExists = { exists: string[] };

/** The post written: its file, its place as shown, the pictures copied and those not found. */
export type SiteWritten = { images: number; missing: string[]; path: string; shown: string };
