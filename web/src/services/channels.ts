// Channels: an id made on the page, passed as an argument, whose messages the shell
// delivers in order until the page closes it.
import { addReceiver, dropReceiver } from "./bridge";

export interface Channel {
  readonly id: number;
  /** The argument form a command takes the channel in. */
  readonly arg: { __CHANNEL__: number };
  close(): void;
}

/** A channel whose messages, JSON texts, reach `onMessage` parsed; others are dropped. */
export function channel<T>(onMessage: (message: T) => void): Channel {
  const id = addReceiver((text) => {
    let message: T;
    try {
      message = JSON.parse(text) as T;
    } catch {
      return;
    }
    onMessage(message);
  });
  return { id, arg: { __CHANNEL__: id }, close: () => dropReceiver(id) };
}
