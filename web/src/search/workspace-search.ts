// The search panel's store: one search of the workspace at a time. Each search takes a
// fresh id; a new one first cancels the running one and waits for it to end, and only
// the current id's messages count. Hits arrive in batches and are kept by file, in the
// order found; the last message tells the count and why the search ended.
import { signal } from "@preact/signals";
import { catalogue } from "../i18n";
import { channel } from "../services/channels";
import { CoreError } from "../services/errors";
import { searchWorkspace } from "../services/framework";
import { request } from "../services/request";
import type { Query } from "../services/requests.gen";
import type { SearchOptions } from "./option-toggles";

export interface Hit {
  path: string;
  line: number;
  text: string;
}

export interface Done {
  count: number;
  cancelled: boolean;
  truncated: boolean;
  errors: number;
}

export type SearchMessage = { type: "batch"; hits: Hit[] } | ({ type: "done" } & Done) | { type: "error"; message: unknown };

/** The hits of one file, in the order found. */
export interface FileHits {
  path: string;
  hits: Hit[];
}

/** The hits so far, file by file in the order their first hit came. */
export const results = signal<readonly FileHits[]>([]);
/** How the current search ended; null while it runs or before any. */
export const done = signal<Done | null>(null);
export const running = signal(false);
/** The query of the current search, or of the last one; null before any. */
export const sought = signal<Query | null>(null);
/** The failure of the current search, as the core rejected it. */
export const failure = signal<unknown>(null);

let current: { id: string; ended: Promise<void> } | null = null;

/** Ids, behind a seam so that tests know them. */
let newId: () => string = () => crypto.randomUUID();

export function useIds(next: () => string): void {
  newId = next;
}

function take(id: string, message: SearchMessage): void {
  if (current?.id !== id) return;
  if (message.type === "batch") addHits(message.hits);
  else if (message.type === "done") done.value = { count: message.count, cancelled: message.cancelled, truncated: message.truncated, errors: message.errors };
  else failure.value = message.message;
}

function addHits(hits: readonly Hit[]): void {
  const files = [...results.value];
  const at = new Map(files.map((file, index) => [file.path, index]));
  for (const hit of hits) {
    const index = at.get(hit.path);
    if (index === undefined) {
      at.set(hit.path, files.length);
      files.push({ path: hit.path, hits: [hit] });
    } else {
      const file = files[index] as FileHits;
      files[index] = { path: file.path, hits: [...file.hits, hit] };
    }
  }
  results.value = files;
}

/** Cancels the running search, if any, and waits until it has ended. */
export async function cancel(): Promise<void> {
  const last = current;
  if (!last) return;
  await request("cancelSearch", { id: last.id });
  await last.ended;
}

/** Starts a search for `pattern` in place of the one running; resolves when it has ended. */
export async function search(pattern: string, options: SearchOptions): Promise<void> {
  await cancel();
  const id = newId();
  results.value = [];
  done.value = null;
  failure.value = null;
  running.value = true;
  const events = channel<SearchMessage>((message) => take(id, message));
  const query: Query = { pattern, ...options, lang: catalogue.value.language };
  sought.value = query;
  const ended = searchWorkspace(id, query, events).then(
    () => undefined,
    (error: unknown) => {
      if (current?.id === id) failure.value = error instanceof Error ? error : new CoreError(error);
    },
  );
  const started = {
    id,
    ended: ended.finally(() => {
      events.close();
      if (current?.id !== id) return;
      current = null;
      running.value = false;
    }),
  };
  current = started;
  await started.ended;
}
