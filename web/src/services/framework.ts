// Wrappers for the commands a document window may call: the core's own window and
// clipboard-picture commands and the framework's granted ones (dialogs, events, window title
// and theme, clipboard text, the updater, process restart). Nothing else is reachable from
// the page.
import { bridge } from "./bridge";
import { channel, type Channel } from "./channels";
import type { ImageAsset } from "./replies";
import type { Query } from "./requests.gen";

function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, { args }) as Promise<T>;
}

/** The label of a new document window ("window-" and a UUID). */
export const newWindow = () => call<string>("new_window");
/** Closes this window: quitting keeps its session for the next start. */
export const closeWindow = (quitting: boolean) => call<null>("close_window", { quitting });

export interface FileFilter {
  name: string;
  extensions: string[];
}

/**
 * Searches the window's workspace under `id`: its events arrive on `events` until the
 * call answers (null, also when cancelled or capped), or it rejects with the search's
 * failure.
 */
export const searchWorkspace = (id: string, query: Query, events: Channel) => call<null>("search", { id, query, channel: events.arg });

/** What the desktop's file dialog shows, sent as the call's one argument "options". */
export interface DialogOptions {
  title?: string;
  /** A folder to start in, or a file: save suggests its folder and name, open selects it. */
  defaultPath?: string;
  /** The first is the one in force. */
  filters?: FileFilter[];
  canCreateDirectories?: boolean;
}

/** The chosen path, or null when the writer cancelled; the dialog asks before replacing a file. */
export const saveDialog = (options: DialogOptions) => call<string | null>("plugin:dialog|save", { options });
/**
 * The chosen file, or folder with `directory`; a list of them with `multiple`; null when the
 * writer cancelled.
 */
export const openDialog = (options: DialogOptions & { multiple?: boolean; directory?: boolean }) =>
  call<string | string[] | null>("plugin:dialog|open", { options });

/** The application's version, as its package gives it. */
export const appVersion = () => call<string>("plugin:app|version");
export const setTitle = (value: string) => call<null>("plugin:window|set_title", { label: bridge().label, value });
export const setWindowTheme = (value: "light" | "dark" | null) => call<null>("plugin:window|set_theme", { label: bridge().label, value });
export const destroyWindow = () => call<null>("plugin:window|destroy", { label: bridge().label });

export const writeText = (text: string) => call<null>("plugin:clipboard-manager|write_text", { text });
/** HTML for pages that take it, `altText` for the others. */
export const writeHtml = (html: string, altText: string) => call<null>("plugin:clipboard-manager|write_html", { html, altText });
export const readText = () => call<string>("plugin:clipboard-manager|read_text");

export interface Update {
  rid: number;
  version: string;
  currentVersion: string;
  body?: string;
}

/** The available update, or null when this is the newest version. */
export const checkUpdate = () => call<Update | null>("plugin:updater|check");

/** Downloads and installs `update`, telling progress events to `onEvent`. */
export async function installUpdate(update: Update, onEvent: (event: unknown) => void): Promise<void> {
  const events = channel(onEvent);
  try {
    await call<null>("plugin:updater|download_and_install", { rid: update.rid, onEvent: events.arg });
  } finally {
    events.close();
  }
}

export const restart = () => call<null>("plugin:process|restart");

/** The clipboard's picture stored as a picture of document `id`; null when it holds none. */
export const clipboardImage = (id: string, name: string) => call<ImageAsset | null>("clipboard_image", { id, name });
/** Puts the PNG file `png` on the clipboard as a picture. */
export const clipboardWritePng = (png: Uint8Array) => bridge().invoke("clipboard_write_png", { body: png }) as Promise<null>;
