// The settings record. A change sends the whole record with "configure", then tells the
// other windows by the event "kimbet:settings", which they take without configuring again.
// Changes go to the core one after another, each on the record last stored, so a refused
// change takes back only its own fields and never a later one's.
import { signal } from "@preact/signals";
import { emit, listen } from "../services/events";
import { request } from "../services/request";
import type { Settings } from "../services/requests.gen";

export const SETTINGS_EVENT = "kimbet:settings";

/** The record as shown: the stored one with the changes on their way. */
export const settings = signal<Settings | null>(null);
let stored: Settings | null = null;
let sending: Promise<unknown> = Promise.resolve();
// The records this window told, in order: the event reaches this window too, and its own
// record, arriving after later changes were made, must not take them back.
const told: string[] = [];

// A record's text with its members in one order, whatever order the event carried them in.
function canonical(value: unknown): string {
  if (value === null || typeof value !== "object") return JSON.stringify(value);
  if (Array.isArray(value)) return `[${value.map(canonical).join(",")}]`;
  const entries = Object.entries(value as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return `{${entries.map(([key, member]) => `${JSON.stringify(key)}:${canonical(member)}`).join(",")}}`;
}

/** Takes the record as read at window start. */
export function loaded(record: Settings): void {
  stored = record;
  settings.value = record;
  sending = Promise.resolve();
}

async function send(fields: Partial<Settings>): Promise<void> {
  if (!stored) throw new Error("settings changed before they were read");
  const next = { ...stored, ...fields };
  try {
    await request("configure", { settings: next });
  } catch (error) {
    const back = Object.fromEntries(Object.keys(fields).map((key) => [key, stored?.[key as keyof Settings]]));
    if (settings.value) settings.value = { ...settings.value, ...back };
    throw error;
  }
  stored = next;
  told.push(canonical(next));
  await emit(SETTINGS_EVENT, next);
}

/** Changes some fields: the record shows them at once and the core stores the whole. */
export function change(fields: Partial<Settings>): Promise<void> {
  const current = settings.value;
  if (!current) return Promise.reject(new Error("settings changed before they were read"));
  settings.value = { ...current, ...fields };
  const sent = sending.then(() => send(fields));
  sending = sent.catch(() => undefined);
  return sent;
}

/**
 * Resolves once the changes made so far have been answered, stored or refused: what asks
 * the core about a setting just changed asks after this. Looked up a turn later, so that a
 * change whose shown record is being drawn now counts too.
 */
export function settled(): Promise<void> {
  return Promise.resolve()
    .then(() => sending)
    .then(() => undefined);
}

/** Follows the changes other windows make, its own record told back to it left aside. */
export function followOtherWindows(): Promise<() => Promise<void>> {
  return listen<Settings>(SETTINGS_EVENT, (record) => {
    const own = told.indexOf(canonical(record));
    if (own >= 0) return void told.splice(0, own + 1);
    stored = record;
    settings.value = record;
  });
}
