// Events between the shell and the pages, through the granted event commands: the shell
// sends "kimbet:quit" to every page; windows tell each other of new settings.
import { addReceiver, bridge, dropReceiver } from "./bridge";

export interface AppEvent<T> {
  event: string;
  payload: T;
}

/** Listens to `event` from any source; resolves with the function that stops listening. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  const handlerId = addReceiver((text) => {
    let received: AppEvent<T>;
    try {
      received = JSON.parse(text) as AppEvent<T>;
    } catch {
      return;
    }
    handler(received.payload);
  }, event);
  const eventId = await bridge().invoke("plugin:event|listen", {
    args: { event, target: { kind: "Any" }, handler: handlerId },
  });
  return async () => {
    dropReceiver(handlerId);
    await bridge().invoke("plugin:event|unlisten", { args: { event, eventId } });
  };
}

/** Sends `event` to every page. */
export async function emit(event: string, payload: unknown): Promise<void> {
  await bridge().invoke("plugin:event|emit", { args: { event, payload } });
}
