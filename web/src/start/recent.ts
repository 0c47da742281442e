// The start screen's lists: the recent files and folders, and the unsaved texts of an
// earlier session waiting to be recovered. Recovering opens the text in a tab; discarding
// opens it and closes it at once without saving, which is how the core lets it go.
import { signal } from "@preact/signals";
import type { RecentEntry, Recovery } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";

export const recent = signal<readonly RecentEntry[]>([]);
export const recoveries = signal<readonly Recovery[]>([]);

export async function refreshRecent(): Promise<void> {
  recent.value = await request("recent", {});
}

export async function forgetRecent(path: string): Promise<void> {
  await request("forgetRecent", { path });
  recent.value = recent.value.filter((entry) => entry.path !== path);
}

export async function clearRecent(): Promise<void> {
  await request("clearRecent", {});
  recent.value = [];
}

/** The recoveries to offer: those the window's own session did not take. */
export function offer(left: readonly Recovery[]): void {
  recoveries.value = left;
}

const drop = (id: string) => {
  recoveries.value = recoveries.value.filter((r) => r.id !== id);
};

/** Opens one recovered text; it leaves the offer whether or not it could be opened. */
export async function recover(recovery: Recovery): Promise<docs.OpenDocument> {
  try {
    return await docs.recover(recovery.id);
  } finally {
    drop(recovery.id);
  }
}

/** Lets one unsaved text go for good. */
export async function discard(recovery: Recovery): Promise<void> {
  const doc = await recover(recovery);
  await docs.close(doc, true);
}
