// The window's workspace folder and the file tree's listings: each opened folder holds the
// entries of the pages read so far, folders first, then names in the interface language's
// order. A page ends where the core says; its "next" goes back unchanged for the next page.
import { signal } from "@preact/signals";
import type { DirectoryPage, Entry } from "../services/replies";
import { request } from "../services/request";
import * as tabs from "../stores/tabs";

export interface Listing {
  entries: readonly Entry[];
  /** Where the following page starts; null once the folder has been read to its end. */
  next: number | null;
  /** How many pages have been read, so that a refresh reads as many again. */
  pages: number;
}

/** The workspace folder as the core resolved it; null without one. */
export const root = signal<string | null>(null);
/** The listings of the folders read so far, by path. */
export const listings = signal<ReadonlyMap<string, Listing>>(new Map());
/** The folders shown open in the tree. */
export const expanded = signal<ReadonlySet<string>>(new Set());

let collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** Names sort in the order of `language` from now on; it may run inside an effect. */
export function useCollation(language: string): void {
  collator = new Intl.Collator(language, { numeric: true, sensitivity: "base" });
  const next = new Map<string, Listing>();
  for (const [path, listing] of listings.peek()) next.set(path, { ...listing, entries: sorted(listing.entries) });
  listings.value = next;
}

/** Folders first, then names by the collator, byte order between names it holds equal. */
export function sorted(entries: readonly Entry[]): Entry[] {
  return [...entries].sort(
    (a, b) => Number(b.directory) - Number(a.directory) || collator.compare(a.name, b.name) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0),
  );
}

function put(path: string, listing: Listing): void {
  const next = new Map(listings.value);
  next.set(path, listing);
  listings.value = next;
}

/** Makes `path` the window's workspace and lists its top folder. */
export async function openWorkspace(path: string): Promise<string> {
  const resolved = await request("workspace", { path });
  root.value = resolved;
  tabs.setWorkspace(resolved);
  listings.value = new Map();
  expanded.value = new Set([resolved]);
  await list(resolved);
  return resolved;
}

/** Reads the first page of `folder`, in place of what was read of it before. */
export async function list(folder: string): Promise<void> {
  const page = await request("directory", { path: folder, offset: 0 });
  put(folder, { entries: sorted(page.entries), next: page.next, pages: 1 });
}

/** Reads the page after the last one read of `folder`; nothing when it has none. */
export async function more(folder: string): Promise<void> {
  const known = listings.value.get(folder);
  if (!known || known.next === null) return;
  const page: DirectoryPage = await request("directory", { path: folder, offset: known.next });
  // A refresh may have read the folder meanwhile: each path is kept once.
  const now = listings.value.get(folder) ?? known;
  const entries = new Map([...now.entries, ...page.entries].map((entry) => [entry.path, entry]));
  put(folder, { entries: sorted([...entries.values()]), next: page.next, pages: Math.max(now.pages, known.pages + 1) });
}

/** Reads `folder` again, as many pages as were read; a folder gone from disk is forgotten. */
export async function refresh(folder: string): Promise<void> {
  const known = listings.value.get(folder);
  if (!known) return;
  let entries: Entry[] = [];
  let next: number | null = 0;
  let pages = 0;
  try {
    // As many pages as are shown when each page comes back: "more" may run meanwhile.
    while (next !== null && pages < (listings.value.get(folder)?.pages ?? known.pages)) {
      const page: DirectoryPage = await request("directory", { path: folder, offset: next });
      entries = entries.concat(page.entries);
      next = page.next;
      pages++;
    }
  } catch (error) {
    if (folder === root.value) throw error;
    forget(folder);
    return;
  }
  put(folder, { entries: sorted(entries), next, pages });
}

/** Reads every folder read so far again. */
export async function refreshAll(): Promise<void> {
  await Promise.all([...listings.value.keys()].map((folder) => refresh(folder)));
}

/** Drops the listings at and under `folder`. */
export function forget(folder: string): void {
  const next = new Map(listings.value);
  for (const path of next.keys()) if (isWithin(path, folder)) next.delete(path);
  listings.value = next;
  expanded.value = new Set([...expanded.value].filter((path) => !isWithin(path, folder)));
}

/** Opens or closes `folder` in the tree, reading it when first opened. */
export async function toggle(folder: string): Promise<void> {
  const open = new Set(expanded.value);
  if (open.delete(folder)) {
    expanded.value = open;
    return;
  }
  open.add(folder);
  expanded.value = open;
  if (!listings.value.has(folder)) await list(folder);
}

/** Whether `path` is `folder` or lies under it. */
export function isWithin(path: string, folder: string): boolean {
  return path === folder || path.startsWith(folder.endsWith("/") ? folder : `${folder}/`);
}

export function parentOf(path: string): string {
  const at = path.lastIndexOf("/");
  return at <= 0 ? "/" : path.slice(0, at);
}

export function nameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

export function join(folder: string, name: string): string {
  return folder.endsWith("/") ? `${folder}${name}` : `${folder}/${name}`;
}
