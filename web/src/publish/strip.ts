// The strip after a copy: the pictures the destination takes one by one, in their steps'
// order, each put on the clipboard when the writer asks, and which of them were.
import { signal } from "@preact/signals";
import { decode } from "../images/png";
import { clipboardWritePng } from "../services/framework";
import { clipboardPicture } from "./calls";
import type { Published, PublishedImage } from "../services/replies";

export interface Strip {
  documentId: string;
  /** The pictures to paste one by one, by step. */
  steps: readonly PublishedImage[];
  /** The steps whose picture was put on the clipboard. */
  copied: ReadonlySet<number>;
}

export const strip = signal<Strip | null>(null);

/** Shows the strip for `copy` of document `documentId`, in place of the one before. */
export function showStrip(documentId: string, copy: Published): void {
  const steps = copy.images.filter((image) => image.placement === "step" && image.step !== null).sort((a, b) => (a.step as number) - (b.step as number));
  strip.value = { documentId, steps, copied: new Set() };
}

/** Puts the picture of `image` on the clipboard as PNG and marks its step copied; rejects when the core cannot make it. */
export async function copyPicture(image: PublishedImage): Promise<void> {
  const shown = strip.value;
  if (!shown) return;
  const png = decode(await clipboardPicture(shown.documentId, image.src));
  await clipboardWritePng(png);
  // A strip of a newer copy meanwhile marks nothing.
  const now = strip.value;
  if (now?.steps === shown.steps) strip.value = { ...now, copied: new Set([...now.copied, image.step as number]) };
}

export function closeStrip(): void {
  strip.value = null;
}
