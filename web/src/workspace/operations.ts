// What the writer does to the workspace's files and folders: a new folder named in place,
// rename, move by dragging (asking what to do when the name is taken, with undo for a
// replace), and the Trash. Open documents' tabs follow their files.
import { signal } from "@preact/signals";
import { ask } from "../components/dialog";
import { t } from "../i18n";
import { CoreError } from "../services/errors";
import type { Moved } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import { dismiss, notify, notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { forget, isWithin, join, nameOf, parentOf, refresh } from "./tree";

/** How long a replaced item waits, set aside, for an undo before it goes to the Trash. */
export const UNDO_MS = 8000;

/** The entry being named in place, and whether it is a new folder (its cancel removes it). */
export const naming = signal<{ path: string; created: boolean } | null>(null);

// Timers, behind a seam so that tests drive them.
let timers: docs.Clock = docs.systemClock;

export function useTimers(next: docs.Clock): void {
  timers = next;
}

// Tabs and documents whose file was at or under `from` now name the same place under `to`;
// the tree reads a moved folder afresh under its new path.
function follow(from: string, to: string): void {
  if (from !== to) forget(from);
  const moved = (path: string | null) => (path !== null && isWithin(path, from) ? to + path.slice(from.length) : null);
  for (const tab of tabs.tabs.value) {
    const path = moved(tab.path);
    if (path !== null) tabs.update(tab.key, { path, name: nameOf(path) });
  }
  for (const doc of docs.documents.value.values()) {
    const path = moved(doc.info.value.path);
    if (path !== null) doc.info.value = { ...doc.info.value, path, name: nameOf(path) };
  }
}

/** Makes a folder in `parent` under the default name and starts naming it in place. */
export async function newFolder(parent: string): Promise<void> {
  const path = await request("createDirectory", { path: join(parent, t("ui.newFolder")) });
  await refresh(parent);
  naming.value = { path, created: true };
}

/** Starts naming `path` in place. */
export function startRename(path: string): void {
  naming.value = { path, created: false };
}

/** Ends naming with `name`; an unchanged name keeps the entry as it is. */
export async function finishNaming(name: string): Promise<void> {
  const current = naming.value;
  if (!current) return;
  naming.value = null;
  const trimmed = name.trim();
  if (trimmed === "" || trimmed === nameOf(current.path)) return;
  try {
    await rename(current.path, trimmed);
  } catch (error) {
    notifyError(error);
    naming.value = current;
  }
}

/** Ends naming without a name: a folder just made for it is taken back. */
export async function cancelNaming(): Promise<void> {
  const current = naming.value;
  if (!current) return;
  naming.value = null;
  if (!current.created) return;
  await request("removeDirectory", { path: current.path });
  await refresh(parentOf(current.path));
}

export async function rename(path: string, name: string): Promise<string> {
  const renamed = await request("renamePath", { path, name });
  follow(path, renamed);
  await refresh(parentOf(path));
  return renamed;
}

/**
 * Moves `from` into the folder `to`. A name taken there asks: keep both, replace (the
 * other item is set aside and goes to the Trash unless undone) or cancel. Answers the
 * move, or null when cancelled.
 */
export async function move(from: string, to: string): Promise<Moved | null> {
  let moved: Moved;
  try {
    moved = await request("movePath", { from, to });
  } catch (error) {
    if (!(error instanceof CoreError && error.key === "backend.nameTaken")) throw error;
    const choice = await ask(t("backend.nameTaken", { name: nameOf(from) }), [
      { id: "keepBoth", labelKey: "ui.keepBoth" },
      { id: "replace", labelKey: "ui.replace" },
      { id: "cancel", labelKey: "ui.cancel" },
    ]);
    if (choice !== "keepBoth" && choice !== "replace") return null;
    moved = await request("movePath", { from, to, collision: choice });
  }
  follow(from, moved.path);
  await Promise.all([refresh(parentOf(from)), refresh(to)]);
  if (moved.broken.length > 0) {
    notify("info", { kind: "text", key: "ui.brokenLinks", params: { name: nameOf(moved.path), lines: moved.broken.join(", ") } });
  }
  if (moved.replaced !== null) offerUndo(from, moved, to);
  return moved;
}

// The replaced item goes to the Trash after the undo delay; undo moves both back.
function offerUndo(from: string, moved: Moved, to: string): void {
  const replaced = moved.replaced as string;
  let notice = 0;
  const timer = timers.setTimeout(() => {
    dismiss(notice);
    trash([replaced]).catch(notifyError);
  }, UNDO_MS);
  notice = notify(
    "info",
    { kind: "text", key: "ui.replacedItem", params: { name: nameOf(moved.path) } },
    {
      labelKey: "ui.undo",
      run: async () => {
        timers.clearTimeout(timer);
        try {
          const back = await request("movePath", { from: moved.path, to: parentOf(from) });
          follow(moved.path, back.path);
          await request("movePath", { from: replaced, to });
          await Promise.all([refresh(parentOf(from)), refresh(to)]);
        } catch (error) {
          notifyError(error);
        }
      },
    },
  );
}

/** Sends `paths` to the Trash; each one that could not go is told with its failure. */
export async function trash(paths: readonly string[]): Promise<void> {
  const failures = await request("trash", { paths: [...paths] });
  for (const failure of failures) notifyError(new CoreError(failure.error));
  await Promise.all([...new Set(paths.map(parentOf))].map((folder) => refresh(folder)));
}
