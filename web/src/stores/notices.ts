// Notices: what the window tells the writer, kept as what to say rather than as text, so
// that a notice on screen renders again in a newly chosen language.
import { signal } from "@preact/signals";

export type NoticeBody = { kind: "text"; key: string; params?: Record<string, string> } | { kind: "error"; error: unknown };

/** A button on a notice; running it dismisses the notice. */
export interface NoticeAction {
  labelKey: string;
  run(): void | Promise<void>;
}

export interface Notice {
  id: number;
  level: "info" | "error";
  body: NoticeBody;
  action?: NoticeAction;
}

export const notices = signal<readonly Notice[]>([]);
let nextId = 1;

export function notify(level: Notice["level"], body: NoticeBody, action?: NoticeAction): number {
  const id = nextId++;
  notices.value = [...notices.value, { id, level, body, ...(action ? { action } : {}) }];
  return id;
}

/** A failure shown to the writer. */
export const notifyError = (error: unknown) => notify("error", { kind: "error", error });

export function dismiss(id: number): void {
  notices.value = notices.value.filter((notice) => notice.id !== id);
}
