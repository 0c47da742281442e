// Loading a document's text from the core in chunks of 262,144 UTF-16 units, each after
// the last, checking that they join up into the whole text of one revision.
import type { Chunk } from "../services/replies";

export const CHUNK_UNITS = 262_144;

/** The text and revision a load ends with. */
export interface Loaded {
  text: string;
  revision: number;
}

/** Thrown for chunks that do not join up (short, out of place, of changing revisions). */
export class BrokenLoad extends Error {
  constructor(readonly detail: string) {
    super("ui.loadBroken");
  }
}

const count = (value: unknown) => typeof value === "number" && Number.isSafeInteger(value) && value >= 0;

// Whether a reply has the fields of a chunk, each of its type.
function isChunk(reply: unknown): reply is Chunk {
  if (typeof reply !== "object" || reply === null) return false;
  const { from, to, total, revision, text } = reply as Record<string, unknown>;
  return count(from) && count(to) && count(total) && count(revision) && typeof text === "string";
}

export type ChunkSource = (from: number, length: number) => Promise<Chunk>;

/**
 * Loads the whole text; `onChunk` sees each chunk as it arrives, so the first can paint
 * while the rest comes.
 */
export async function loadText(source: ChunkSource, onChunk?: (chunk: Chunk) => void): Promise<Loaded> {
  const parts: string[] = [];
  let at = 0;
  let first: Chunk | null = null;
  for (;;) {
    const chunk = await source(at, CHUNK_UNITS);
    if (!isChunk(chunk)) throw new BrokenLoad(`a chunk the window cannot read: ${JSON.stringify(chunk)?.slice(0, 200)}`);
    if (first && (chunk.revision !== first.revision || chunk.total !== first.total)) {
      throw new BrokenLoad(`the text changed while it loaded (revision ${first.revision}, then ${chunk.revision})`);
    }
    first ??= chunk;
    if (chunk.from !== at || chunk.to < chunk.from || chunk.text.length !== chunk.to - chunk.from) {
      throw new BrokenLoad(`a chunk from ${chunk.from} to ${chunk.to} came where ${at} was asked`);
    }
    if (chunk.to > chunk.total || (chunk.to < chunk.total && chunk.to === chunk.from)) {
      throw new BrokenLoad(`the text stops at ${chunk.to} of ${chunk.total}`);
    }
    parts.push(chunk.text);
    onChunk?.(chunk);
    at = chunk.to;
    if (at === chunk.total) return { text: parts.join(""), revision: chunk.revision };
  }
}
