// Errors as the core sends them, and the one way they become text for the writer:
// - "Localized": its message, through the interface texts;
// - "OtherWindow", "Conflict", "Revision": fixed interface texts;
// - any other error object: its "message" text unchanged;
// - a rejection that is a plain JSON text (an argument the core could not decode): itself.
import { fill, type Lookup } from "../i18n/format";
import { MalformedReply } from "./bridge";

export interface Message {
  details?: CoreErrorValue;
  key: string;
  labels?: Record<string, string>;
  values?: Record<string, string>;
}

export type CoreErrorValue =
  | { code: "Localized"; message: Message }
  | { code: "OtherWindow"; message: string }
  | { code: "Conflict" }
  | { code: "Revision" }
  | { code: "Io" | "Invalid" | "Database"; message: string };

/** A rejected call: `value` is what the core rejected it with. */
export class CoreError extends Error {
  constructor(readonly value: unknown) {
    super(typeof value === "string" ? value : JSON.stringify(value));
  }

  get code(): string | undefined {
    const v = this.value;
    return typeof v === "object" && v !== null && typeof (v as { code?: unknown }).code === "string" ? (v as { code: string }).code : undefined;
  }

  /** The owner window's label of an "OtherWindow" rejection. */
  get owner(): string | undefined {
    return this.code === "OtherWindow" ? (this.value as { message: string }).message : undefined;
  }

  /** The message key of a "Localized" rejection. */
  get key(): string | undefined {
    return this.code === "Localized" ? (this.value as { message: Message }).message.key : undefined;
  }
}

export function renderMessage(message: Message, lookup: Lookup): string {
  const params: Record<string, string> = {};
  for (const [name, key] of Object.entries(message.labels ?? {})) params[name] = lookup(key) ?? key;
  Object.assign(params, message.values ?? {});
  if (message.details !== undefined) params["detail"] = errorText(message.details, lookup);
  return fill(lookup(message.key) ?? message.key, params);
}

const fixedTexts = new Map([
  ["OtherWindow", "ui.errorOtherWindow"],
  ["Conflict", "ui.diskConflict"],
  ["Revision", "ui.revisionConflict"],
]);

/** The text the writer sees for anything a call rejected with. */
export function errorText(error: unknown, lookup: Lookup): string {
  if (error instanceof CoreError) return errorText(error.value, lookup);
  if (error instanceof MalformedReply) return lookup(error.message) ?? error.message;
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null && "code" in error) {
    const { code, message } = error as { code: unknown; message?: unknown };
    if (code === "Localized" && isMessage(message)) return renderMessage(message, lookup);
    const fixed = typeof code === "string" ? fixedTexts.get(code) : undefined;
    if (fixed) return lookup(fixed) ?? fixed;
    if (typeof message === "string") return message;
  }
  if (error instanceof Error) return error.message;
  return JSON.stringify(error) ?? String(error);
}

function isMessage(value: unknown): value is Message {
  return typeof value === "object" && value !== null && typeof (value as Message).key === "string";
}
