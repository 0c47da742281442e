// The typed request: one call of the invoke command "request". Its field types come from
// the core's own tables (requests.gen.ts), so a renamed field fails the type check.
import { bridge } from "./bridge";
import { CoreError } from "./errors";
import type { Replies } from "./replies";
import type { RequestKind, Requests } from "./requests.gen";

export type Reply<K extends RequestKind> = K extends keyof Replies ? Replies[K] : unknown;

/** Sends one request; rejects with a CoreError holding what the core rejected it with. */
export async function request<K extends RequestKind>(type: K, fields: Requests[K]): Promise<Reply<K>> {
  try {
    return (await bridge().invoke("request", { args: { request: { type, ...fields } } })) as Reply<K>;
  } catch (error) {
    throw error instanceof Error ? error : new CoreError(error);
  }
}
