// Following the disk: the window asks for the file-system events after the last one it
// saw, once a second. The folders an event names are read again; a gap in the numbers
// (events dropped before this window asked) reads the whole tree again; a failed watch
// is told once.
import type { ChangeEvent } from "../services/replies";
import { request } from "../services/request";
import { notify } from "../stores/notices";
import { listings, parentOf, refresh, refreshAll, root } from "./tree";

export const EVENTS_MS = 1000;

/** The highest event number handed to this window so far. */
let seen = 0;

/** One poll: the new events and what they change in the tree. */
export async function pollEvents(): Promise<void> {
  const events = await request("events", { after: seen });
  if (events.length === 0) return;
  const gap = events[0]?.sequence !== seen + 1;
  seen = Math.max(seen, ...events.map((event) => event.sequence));
  for (const event of events) if (event.error !== null) tellFailure(event);
  if (root.value === null) return;
  if (gap) return refreshAll();
  await Promise.all([...touched(events)].map((folder) => refresh(folder)));
}

// The listed folders an event names: the folder itself, or the one holding the path.
function touched(events: readonly ChangeEvent[]): Set<string> {
  const folders = new Set<string>();
  for (const path of events.flatMap((event) => event.paths)) {
    if (listings.value.has(path)) folders.add(path);
    const parent = parentOf(path);
    if (listings.value.has(parent)) folders.add(parent);
  }
  return folders;
}

function tellFailure(event: ChangeEvent): void {
  notify("error", { kind: "text", key: "ui.watchFailed", params: { detail: event.error ?? "" } });
}

/** Starts again from the first event, as a new window does. */
export function resetEvents(): void {
  seen = 0;
}
