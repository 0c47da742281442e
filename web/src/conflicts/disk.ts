// Reading the disk version the core prepared for a document, chunk after chunk: each asks
// from where the last one ended, until the text's end, an empty chunk, or (for a paged
// document's window) `limit` units.
import { BrokenLoad } from "../editor/load";
import { request } from "../services/request";

/**
 * The disk version prepared under `token`, from `from`: the rest of its text, or its first
 * `limit` units. Throws BrokenLoad for chunks that do not join up, and for a whole
 * text (no limit) that stops before its end: adopting it would leave the views short.
 */
export async function readDisk(id: string, token: string, from: number, limit = Number.POSITIVE_INFINITY): Promise<string> {
  const parts: string[] = [];
  let at = from;
  let read = 0;
  let total = from;
  for (;;) {
    const chunk = await request("diskChunk", { id, token, from: at });
    if (chunk.from !== at || chunk.text.length !== chunk.to - chunk.from) {
      throw new BrokenLoad(`a disk chunk from ${chunk.from} to ${chunk.to} came where ${at} was asked`);
    }
    total = chunk.total;
    if (chunk.text.length === 0) break;
    parts.push(chunk.text);
    read += chunk.text.length;
    at = chunk.to;
    if (at >= total || read >= limit) break;
  }
  if (limit === Number.POSITIVE_INFINITY && at !== total) throw new BrokenLoad(`the disk version stops at ${at} of ${total}`);
  return parts.join("").slice(0, limit);
}
