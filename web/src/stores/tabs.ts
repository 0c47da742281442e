// The window's tabs: their order, the active one, each one's view mode and place. Any
// change stores the window's session ("saveWindow"), once the changes of a moment settle.
import { effect, signal } from "@preact/signals";
import { request } from "../services/request";
import type { EditorLocation, TabSnapshot, WindowSnapshot } from "../services/requests.gen";
import * as docs from "./documents";

export type Mode = TabSnapshot["mode"];

export interface Tab {
  key: string;
  /** The open document, once loaded; null while it opens or when it failed to. */
  documentId: string | null;
  path: string | null;
  recoveryId: string | null;
  name: string;
  mode: Mode;
  location: EditorLocation;
  readOnly: boolean;
}

export const START: EditorLocation = {
  sourceAnchor: 0,
  sourceHead: 0,
  writingAnchor: 0,
  writingHead: 0,
  sourceScroll: 0,
  writingScroll: 0,
  offset: 0,
};

export const tabs = signal<readonly Tab[]>([]);
export const active = signal<string>("");
export const geometry = signal<Pick<WindowSnapshot, "width" | "height" | "x" | "y">>({
  width: 1200,
  height: 800,
  x: null,
  y: null,
});

/** The window's workspace folder, kept with its session. */
export const workspace = signal<string | null>(null);

let nextKey = 1;
export const newKey = () => `tab-${Date.now().toString(36)}-${nextKey++}`;

export function add(tab: Tab, activate = true): void {
  tabs.value = [...tabs.value, tab];
  if (activate) active.value = tab.key;
  changed();
}

export function update(key: string, fields: Partial<Tab>): void {
  tabs.value = tabs.value.map((tab) => (tab.key === key ? { ...tab, ...fields } : tab));
  changed();
}

export function removeTab(key: string): void {
  const at = tabs.value.findIndex((tab) => tab.key === key);
  if (at < 0) return;
  tabs.value = tabs.value.filter((tab) => tab.key !== key);
  if (active.value === key) active.value = tabs.value[Math.min(at, tabs.value.length - 1)]?.key ?? "";
  changed();
}

export function activate(key: string): void {
  if (active.value === key) return;
  active.value = key;
  changed();
}

/** Makes the next tab (`by` 1) or the previous one (-1) active, around the ends. */
export function cycle(by: 1 | -1): void {
  const count = tabs.value.length;
  if (count === 0) return;
  const at = tabs.value.findIndex((tab) => tab.key === active.value);
  activate((tabs.value[(at + by + count) % count] as Tab).key);
}

export function setWorkspace(path: string | null): void {
  workspace.value = path;
  changed();
}

/** The window's size or place changed. */
export function moved(next: typeof geometry.value): void {
  geometry.value = next;
  changed();
}

export function activeTab(): Tab | undefined {
  return tabs.value.find((tab) => tab.key === active.value);
}

/** The document the active tab shows, once it is open. */
export function activeDocument(): docs.OpenDocument | undefined {
  const id = activeTab()?.documentId;
  return id ? docs.get(id) : undefined;
}

/**
 * Keeps each tab's recovery id that of its document's recovery record: the core journals a
 * document's unsaved edits under the document's own id from its first edit, and lets the
 * record go when it is saved. The stored session then reopens the unsaved text after a
 * restart, however the window ended. Answers the function that stops following.
 */
export function followRecoveries(): () => void {
  return effect(() => {
    for (const tab of tabs.value) {
      const doc = tab.documentId ? docs.get(tab.documentId) : undefined;
      if (!doc) continue;
      const recoveryId = doc.info.value.dirty ? doc.id : null;
      if (tab.recoveryId !== recoveryId) update(tab.key, { recoveryId });
    }
  });
}

/** The session as the core stores it; the core puts the window's own label in "id". */
export function snapshot(): WindowSnapshot {
  return {
    id: "",
    workspace: workspace.value,
    tabs: tabs.value.map((tab) => ({
      key: tab.key,
      path: tab.path,
      recoveryId: tab.recoveryId,
      name: tab.name,
      mode: tab.mode,
      location: tab.location,
      ...(tab.readOnly ? { readOnly: true } : {}),
    })),
    active: active.value,
    ...geometry.value,
  };
}

// Saving waits for the changes of one task to settle, so a burst becomes one request;
// one save runs at a time and the last state always reaches the core.
let saving: Promise<void> | null = null;
let again = false;

function changed(): void {
  if (saving) {
    again = true;
    return;
  }
  saving = (async () => {
    do {
      again = false;
      await Promise.resolve();
      try {
        await request("saveWindow", { snapshot: snapshot() });
      } catch {
        // The session is a convenience; the next change tries again.
      }
    } while (again);
    saving = null;
  })();
}

/** Resolves once the last change is stored. */
export async function saved(): Promise<void> {
  while (saving) await saving;
}
