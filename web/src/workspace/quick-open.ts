// Quick open: the workspace's indexed files, read again at each opening, filtered by what
// the writer types while keeping the core's order (shorter paths first, then byte order).
import { signal } from "@preact/signals";
import { request } from "../services/request";

/** At most this many paths are shown at once. */
export const SHOWN = 50;

export const files = signal<readonly string[]>([]);

/** Reads the index; a window without a workspace has no files. */
export async function load(): Promise<void> {
  files.value = await request("files", {});
}

/**
 * The paths whose part below `folder` holds every word of `query`, ignoring case, in
 * their order; the first SHOWN of them.
 */
export function filter(paths: readonly string[], folder: string | null, query: string): string[] {
  const words = query.toLocaleLowerCase().split(/\s+/).filter(Boolean);
  const prefix = folder ? `${folder.replace(/\/$/, "")}/` : "";
  const out: string[] = [];
  for (const path of paths) {
    const shown = (path.startsWith(prefix) ? path.slice(prefix.length) : path).toLocaleLowerCase();
    if (words.every((word) => shown.includes(word))) out.push(path);
    if (out.length === SHOWN) break;
  }
  return out;
}
