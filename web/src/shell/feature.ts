// What a feature folder of web/src adds to a window. Set up once as the window starts, a
// feature registers its own commands (commands.ts), menu items (menu.ts), panels
// (panels.ts), the bars it draws above the editor and the dialogs it draws over the frame;
// the frame reads those registries.
// The features themselves are listed once, in web/src/features.ts.
import type { ComponentType } from "preact";
import type { OpenDocument } from "../stores/documents";
import { register, type Panel } from "./panels";

/** A bar above the editor, drawn for the active document once it is loaded. */
export type Bar = ComponentType<{ doc: OpenDocument }>;

export interface Feature {
  /** Registers the feature's commands and menu items, and starts what it runs. */
  start?(): void;
  panels?: readonly Panel[];
  /** Its bars above the editor, each drawing nothing while closed. */
  bars?: readonly Bar[];
  /** Its dialogs over the frame, each drawing nothing while closed. */
  hosts?: readonly ComponentType[];
}

const drawn = { bars: [] as Bar[], hosts: [] as ComponentType[] };

/** The features' bars above the editor, in the order of the features. */
export function bars(): readonly Bar[] {
  return drawn.bars;
}

/** The features' dialogs, in the order of the features. */
export function hosts(): readonly ComponentType[] {
  return drawn.hosts;
}

/** Sets up `features` in their order, each one's panels and dialogs before its start. */
export function setUp(features: readonly Feature[]): void {
  for (const feature of features) {
    for (const panel of feature.panels ?? []) register(panel);
    drawn.bars.push(...(feature.bars ?? []));
    drawn.hosts.push(...(feature.hosts ?? []));
    feature.start?.();
  }
}
