// The offer to become the default application. The system may ask the writer before a
// claim takes effect, and the claim answers before the writer has, so after a claim the
// status is asked again every 500 ms for 20 s, until it is the default or was refused.
import { signal } from "@preact/signals";
import type { DefaultAppStatus } from "../services/replies";
import { request } from "../services/request";
import type { Settings } from "../services/requests.gen";
import { change } from "../stores/settings";

export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
}

export const POLL_MS = 500;
export const POLL_FOR_MS = 20_000;
/** An offer turned down with "not now" comes back after a week. */
export const OFFER_AGAIN_S = 7 * 24 * 3600;

export const status = signal<DefaultAppStatus | null>(null);
/** Whether the start screen shows the offer. */
export const offered = signal(false);
/** A claim is waiting for the system's answer. */
export const waiting = signal(false);

const systemClock: Clock = { now: () => Date.now(), setTimeout: (run, ms) => globalThis.setTimeout(run, ms) };

export async function refreshStatus(): Promise<DefaultAppStatus> {
  const next = await request("defaultApp", {});
  status.value = next;
  return next;
}

/** The text key of what the status says to the writer, or null when there is nothing to say. */
export function statusKey(current: DefaultAppStatus | null, claiming: boolean): string | null {
  if (!current) return null;
  if (!current.supported) return "ui.defaultAppUnsupported";
  if (claiming) return "ui.defaultAppWaiting";
  if (current.refused) return "ui.defaultAppRefused";
  return current.isDefault ? "ui.defaultAppIsDefault" : null;
}

/** Whether to offer at start: asked for, not default, and not turned down lately. */
export function shouldOffer(record: Pick<Settings, "promptDefaultApp" | "defaultAppAskedAt">, current: DefaultAppStatus, nowS: number): boolean {
  return record.promptDefaultApp && current.supported && !current.isDefault && nowS - record.defaultAppAskedAt >= OFFER_AGAIN_S;
}

/** At window start: shows the offer when it is due, and notes when it was made. */
export async function offerAtStart(record: Settings, clock: Clock = systemClock): Promise<void> {
  const nowS = Math.floor(clock.now() / 1000);
  if (!record.promptDefaultApp || !shouldOffer(record, await refreshStatus(), nowS)) return;
  offered.value = true;
  await change({ defaultAppAskedAt: nowS });
}

let round = 0;

/** Claims Markdown ("markdown") or plain text ("text") files, then follows the answer. */
export async function claim(kind: "markdown" | "text", clock: Clock = systemClock): Promise<void> {
  offered.value = false;
  const mine = ++round;
  const answered = await request(kind === "markdown" ? "setDefaultApp" : "setTextDefaultApp", {});
  status.value = answered;
  const done = (s: DefaultAppStatus) => s.refused || (kind === "markdown" ? s.isDefault : s.textDefault);
  if (done(answered)) return;
  waiting.value = true;
  const until = clock.now() + POLL_FOR_MS;
  await new Promise<void>((finish) => {
    const ask = () => {
      if (mine !== round) return finish();
      void refreshStatus()
        .then(
          (s) => done(s),
          () => false,
        )
        .then((over) => {
          if (over || mine !== round || clock.now() + POLL_MS > until) return finish();
          clock.setTimeout(ask, POLL_MS);
        });
    };
    clock.setTimeout(ask, POLL_MS);
  });
  if (mine === round) waiting.value = false;
}

/** "Not now": the offer goes until it is due again. */
export const dismissOffer = () => {
  offered.value = false;
};

/** "Don't ask again". */
export async function stopOffering(): Promise<void> {
  offered.value = false;
  await change({ promptDefaultApp: false });
}
