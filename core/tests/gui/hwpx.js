// The text of an HWPX package as @ssabrojs/hwpxjs, a reader nobody on this project wrote,
// extracts it; and the comparison that ignores how a reader spaces and breaks the text.
import { readFile } from "node:fs/promises";
import { HwpxReader } from "@ssabrojs/hwpxjs";

export async function hwpxText(path) {
  const bytes = await readFile(path);
  const reader = new HwpxReader();
  await reader.loadFromArrayBuffer(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  return reader.extractText();
}

/** The text without white space and zero-width spaces (Thai word breaks). */
export const squeezed = (text) => text.replace(/[\s\u200b]+/g, "");
