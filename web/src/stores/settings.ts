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

/** Follows the changes other windows make. */
export function followOtherWindows(): Promise<() => Promise<void>> {
  return listen<Settings>(SETTINGS_EVENT, (record) => {
    stored = record;
    settings.value = record;
  });
}
