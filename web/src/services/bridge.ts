// The one door to the shell. Calls go to the script message handler "kimbet" as
// {cmd, args} or {cmd, body} and come back as an envelope {"ok": v} or {"err": v}, as an
// object or its JSON text. The shell's document-start script leaves the window's label in
// `window.__KIMBET__.label` and how the page came to start in `.start`. Every event reaches
// every page as a DOM "kimbet-event" ({event, payload}); the page hands it to the receivers
// that listen to that event name.
// A channel's messages arrive as DOM "kimbet-channel" ({id, message}, the message a JSON
// text) and go to the receiver of that id.

/** A call's arguments: named JSON values, or raw bytes as the whole body. */
export type Payload = { args: Record<string, unknown> } | { body: Uint8Array };

/**
 * How the page came to start in its window: the first time, again after its web process
 * ended, or again after it ended quickly several times in a row, when the window's tabs
 * are better left closed (one of them may be what ends it).
 */
export type PageStart = "first" | "again" | "safely";

/** What the page needs from the shell; tests put a fake core in its place. */
export interface Bridge {
  readonly label: string;
  /** "first" when the shell does not say. */
  readonly start?: PageStart;
  /** Resolves with the reply of an "ok" envelope; rejects with the "err" value. */
  invoke(cmd: string, payload: Payload): Promise<unknown>;
}

/** A reply the page cannot read as an envelope; shown as its own text. */
export class MalformedReply extends Error {
  constructor(readonly reply: unknown) {
    super("ui.malformedReply");
  }
}

interface ScriptHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface ShellHooks {
  label?: string;
  start?: string;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { kimbet?: ScriptHandler } };
    __KIMBET__?: ShellHooks;
  }
}

/** The value of an envelope, or a MalformedReply thrown for anything else. */
export function openEnvelope(reply: unknown): { ok: true; value: unknown } | { ok: false; value: unknown } {
  let envelope = reply;
  if (typeof envelope === "string") {
    try {
      envelope = JSON.parse(envelope);
    } catch {
      throw new MalformedReply(reply);
    }
  }
  if (typeof envelope === "object" && envelope !== null && !Array.isArray(envelope)) {
    const keys = Object.keys(envelope);
    if (keys.length === 1 && keys[0] === "ok") return { ok: true, value: (envelope as { ok: unknown }).ok };
    if (keys.length === 1 && keys[0] === "err") return { ok: false, value: (envelope as { err: unknown }).err };
  }
  throw new MalformedReply(reply);
}

type Receiver = (text: string) => void;
const receivers = new Map<number, Receiver>();
const eventNames = new Map<number, string>();
let nextId = 1;

/** A fresh id whose deliveries reach `receiver` until `dropReceiver`; with `event`, the
 * shell's events of that name are delivered to it too. */
export function addReceiver(receiver: Receiver, event?: string): number {
  const id = nextId++;
  receivers.set(id, receiver);
  if (event !== undefined) eventNames.set(id, event);
  return id;
}

export function dropReceiver(id: number): void {
  receivers.delete(id);
  eventNames.delete(id);
}

/** Hands a shell event to every receiver listening to its name, as its JSON text. */
function deliverEvent(detail: unknown): void {
  if (typeof detail !== "object" || detail === null) return;
  const event = (detail as { event?: unknown }).event;
  if (typeof event !== "string") return;
  const text = JSON.stringify(detail);
  for (const [id, name] of [...eventNames]) if (name === event) deliver(id, text);
}

/** Hands a channel message to the receiver of its id; anything else is dropped. */
function deliverMessage(detail: unknown): void {
  if (typeof detail !== "object" || detail === null) return;
  const { id, message } = detail as { id?: unknown; message?: unknown };
  if (typeof id === "number" && typeof message === "string") deliver(id, message);
}

/** Hands a delivery to its receiver; one for an id the page dropped goes nowhere. */
export function deliver(id: number, text: string): void {
  receivers.get(id)?.(text);
}

/** The bridge over the shell's script message handler, with the delivery hook installed. */
export function shellBridge(target: Window): Bridge | null {
  const handler = target.webkit?.messageHandlers?.kimbet;
  const hooks = target.__KIMBET__;
  if (!handler || !hooks || typeof hooks.label !== "string") return null;
  target.addEventListener("kimbet-event", (e) => deliverEvent((e as CustomEvent).detail));
  target.addEventListener("kimbet-channel", (e) => deliverMessage((e as CustomEvent).detail));
  return {
    label: hooks.label,
    start: hooks.start === "again" || hooks.start === "safely" ? hooks.start : "first",
    async invoke(cmd, payload) {
      const reply = await handler.postMessage({ cmd, ...payload });
      const opened = openEnvelope(reply);
      if (opened.ok) return opened.value;
      throw opened.value;
    },
  };
}

let current: Bridge | null = null;

/** Makes `bridge` the one every call goes through (at boot, or a test's fake core). */
export function useBridge(bridge: Bridge): void {
  current = bridge;
}

/** The bridge in use; calling before boot is a programming fault. */
export function bridge(): Bridge {
  if (!current) throw new Error("no bridge: the page runs outside the application");
  return current;
}
