// What a feature folder of web/src adds to a window. Set up once as the window starts, a
// feature registers its own commands (commands.ts), menu items (menu.ts), panels
// (panels.ts), what it draws in the frame's places (bars above the editor, parts beside
// it, dialogs over the frame, the tab strip, the status bar...), what it adds to the
// editors, a window it draws alone, and what it does at the window's boot, on a folder to
// open and on a save to another folder; the shell reads those registries and names no
// feature.
// The features themselves are listed once, in web/src/features.ts.
import type { ComponentType } from "preact";
import type { EditorPlugins } from "../editor/plugins";
import type { Outline, RecentEntry, Recovery } from "../services/replies";
import type { Settings } from "../services/requests.gen";
import type { OpenDocument } from "../stores/documents";
import { register, type Panel } from "./panels";

/** A bar above the editor, drawn for the active document once it is loaded. */
export type Bar = ComponentType<{ doc: OpenDocument }>;

/** Beside the active document's views once it is loaded, given its headings (null until the core reads them). */
export type Beside = ComponentType<{ doc: OpenDocument; outline: Outline | null }>;

/** The frame's places a feature may draw in, each drawn in the order of the features. */
export interface FrameParts {
  /** The top bar's start, before the view modes. */
  tabs?: ComponentType;
  /** Buttons of the top bar before the file buttons. */
  tools?: ComponentType;
  /** Buttons of the top bar after the file buttons. */
  end?: ComponentType;
  /** Alerts above the notices. */
  alerts?: ComponentType;
  /** Below the body, across the window. */
  statusBar?: ComponentType;
  /** In place of the editor while no tab is open. */
  empty?: ComponentType;
}

/** What the window read as it started, once its session's tabs are back. */
export interface WindowBoot {
  settings: Settings;
  recent: readonly RecentEntry[];
  /** The unsaved texts of an earlier session that the window's own tabs did not take. */
  recoveries: readonly Recovery[];
}

export interface Feature {
  /** Registers the feature's commands and menu items, and starts what it runs. */
  start?(): void;
  panels?: readonly Panel[];
  /** Its bars above the editor, each drawing nothing while closed. */
  bars?: readonly Bar[];
  /** What it draws beside the views, after the parts of the features before it. */
  beside?: Beside;
  /** Its dialogs over the frame, each drawing nothing while closed. */
  hosts?: readonly ComponentType[];
  frame?: FrameParts;
  /** Loads what it adds to the editors, a chunk loaded with the first editor. */
  editor?: () => Promise<{ editor: EditorPlugins }>;
  /** Runs once the window's session is back; the window does not wait for it. */
  boot?(boot: WindowBoot): Promise<void>;
  /** Makes the folder at `path` the window's workspace; rejects when it cannot. */
  openFolder?(path: string): Promise<void>;
  /** Runs before `doc` is saved to `path` in another folder; a rejection stops the save. */
  moving?(doc: OpenDocument, path: string): Promise<void>;
  /** A window it draws alone: one whose label starts with `prefix` shows the page `start` draws in `root`. */
  page?: { prefix: string; start(root: HTMLElement, label: string): Promise<void> };
}

const features: Feature[] = [];
let editorParts: Promise<readonly EditorPlugins[]> | undefined;
const drawn = { bars: [] as Bar[], beside: [] as Beside[], hosts: [] as ComponentType[] };

/** The features' bars above the editor, in the order of the features. */
export function bars(): readonly Bar[] {
  return drawn.bars;
}

/** What the features draw beside the views, in the order of the features. */
export function besides(): readonly Beside[] {
  return drawn.beside;
}

/** The features' dialogs, in the order of the features. */
export function hosts(): readonly ComponentType[] {
  return drawn.hosts;
}

/** What the features draw in the frame's place `place`, in their order. */
export function frameParts(place: keyof FrameParts): ComponentType[] {
  return features.flatMap((feature) => feature.frame?.[place] ?? []);
}

/**
 * What the features add to the editors, in the order of the features: each view takes them
 * in that order at its fixed places (see editor/plugins.ts), which is what orders key
 * handlers and decorations between features. Loaded once; rejects when a part fails to
 * load, loaded again when next asked.
 */
export function editorPlugins(): Promise<readonly EditorPlugins[]> {
  if (!editorParts) {
    editorParts = Promise.all(features.flatMap((feature) => (feature.editor ? [feature.editor().then((loaded) => loaded.editor)] : [])));
    editorParts.catch(() => (editorParts = undefined));
  }
  return editorParts;
}

/** Runs the features' boots together; rejects with the first failure. */
export async function boot(start: WindowBoot): Promise<void> {
  await Promise.all(features.map((feature) => feature.boot?.(start)));
}

/** Opens the folder at `path` as the workspace, through the feature that opens folders; rejects without one. */
export function openFolder(path: string): Promise<void> {
  const opener = features.find((feature) => feature.openFolder);
  return opener?.openFolder ? opener.openFolder(path) : Promise.reject(new Error(`no feature opens the folder ${path}`));
}

/** Runs the features' `moving` in their order, each after the one before. */
export async function moving(doc: OpenDocument, path: string): Promise<void> {
  for (const feature of features) await feature.moving?.(doc, path);
}

/** The page of window `label` when one of `list` draws it alone; undefined for a document window. */
export function ownPage(list: readonly Feature[], label: string): Feature["page"] {
  return list.find((feature) => feature.page && label.startsWith(feature.page.prefix))?.page;
}

/** Sets up `features` in their order, each one's panels and dialogs before its start. */
export function setUp(list: readonly Feature[]): void {
  for (const feature of list) {
    features.push(feature);
    for (const panel of feature.panels ?? []) register(panel);
    drawn.bars.push(...(feature.bars ?? []));
    if (feature.beside) drawn.beside.push(feature.beside);
    drawn.hosts.push(...(feature.hosts ?? []));
    feature.start?.();
  }
}
