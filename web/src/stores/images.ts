// The pictures of the documents' images. A local image comes from the core as a data URL,
// asked for once per document and link; web and data links are shown as they are. While
// pictures are shown, the file-system events are polled, and a picture whose file an event
// names is asked for again.
import { request } from "../services/request";

/** What an image shows: the picture's address, or why there is none. */
export type Picture = { url: string } | { error: unknown };

type Show = (picture: Picture) => void;

interface Entry {
  picture: Promise<Picture>;
  shows: Set<Show>;
}

const entries = new Map<string, Map<string, Entry>>();

/** How often the file-system events are asked for while pictures are shown. */
export const POLL_MS = 2000;

let after = 0;
let poll: ReturnType<typeof setTimeout> | null = null;

// A link that needs no file: a web address or a picture written out in the link.
const direct = (src: string) => /^(?:https?:|data:image\/)/i.test(src);

function fetchPicture(documentId: string, src: string): Promise<Picture> {
  if (direct(src)) return Promise.resolve({ url: src });
  return request("image", { id: documentId, src }).then(
    (url) => (typeof url === "string" ? { url } : { error: new Error(`not a picture: ${JSON.stringify(url)}`) }),
    (error: unknown) => ({ error }),
  );
}

function deliver(entry: Entry, show: Show): void {
  void entry.picture.then((picture) => {
    if (entry.shows.has(show)) show(picture);
  });
}

/**
 * Shows the picture of `src` in document `documentId` through `show`, now and whenever its
 * file changes; answers the function that stops showing it.
 */
export function watchImage(documentId: string, src: string, show: Show): () => void {
  let byLink = entries.get(documentId);
  if (!byLink) entries.set(documentId, (byLink = new Map()));
  let entry = byLink.get(src);
  if (!entry) byLink.set(src, (entry = { picture: fetchPicture(documentId, src), shows: new Set() }));
  entry.shows.add(show);
  deliver(entry, show);
  startPolling();
  const held = entry;
  return () => {
    held.shows.delete(show);
    stopPollingWhenNoneShown();
  };
}

/** Forgets the pictures of a closed document. */
export function forgetDocument(documentId: string): void {
  entries.delete(documentId);
  stopPollingWhenNoneShown();
}

// Whether `path`, a file the watcher named, is the file of the local link `src`.
function names(path: string, src: string): boolean {
  let file: string;
  try {
    file = decodeURI(src.split(/[?#]/)[0] as string);
  } catch {
    file = src;
  }
  file = file.replace(/^(?:\.\/)+/, "");
  return path === file || path.endsWith(`/${file}`);
}

/** Asks again for every shown picture whose file one of `paths` is. */
export function filesChanged(paths: readonly string[]): void {
  for (const [documentId, byLink] of entries) {
    for (const [src, entry] of byLink) {
      if (direct(src) || !paths.some((path) => names(path, src))) continue;
      const fresh: Entry = { picture: fetchPicture(documentId, src), shows: entry.shows };
      byLink.set(src, fresh);
      for (const show of fresh.shows) deliver(fresh, show);
    }
  }
}

function shown(): boolean {
  for (const byLink of entries.values()) for (const entry of byLink.values()) if (entry.shows.size > 0) return true;
  return false;
}

interface ChangeEvent {
  sequence: number;
  paths: string[];
}

function stopPollingWhenNoneShown(): void {
  if (poll === null || shown()) return;
  clearTimeout(poll);
  poll = null;
}

function startPolling(): void {
  if (poll !== null) return;
  poll = setTimeout(async () => {
    let events: unknown;
    try {
      events = await request("events", { after });
    } catch {
      // Without file events the pictures stay as they are, until the next one is shown.
      poll = null;
      return;
    }
    poll = null;
    if (Array.isArray(events)) {
      const changes = events as ChangeEvent[];
      for (const event of changes) after = Math.max(after, event.sequence);
      filesChanged(changes.flatMap((event) => event.paths ?? []));
    }
    if (shown()) startPolling();
  }, POLL_MS);
}
