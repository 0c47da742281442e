// The one registry of panels: each is a lazy chunk shown in one place of the frame, the
// left sidebar beside the editor or the right place for the active document's panels. At
// most one panel shows in each place; each panel's command shows it, or hides it when it
// already shows.
import { signal, type Signal } from "@preact/signals";
import type { ComponentType } from "preact";
import { register as registerCommand } from "./commands";

export type Place = "left" | "right";

/** What a panel's chunk exports: the component drawn in its place. */
export interface PanelModule {
  Panel: ComponentType;
}

export interface Panel {
  id: string;
  titleKey: string;
  place: Place;
  /** The key binding of the panel's command, written like a command's. */
  binding: string | null;
  load: () => Promise<PanelModule>;
}

const registry = new Map<string, Panel>();

/** The panel that shows in each place, by id; null when the place is collapsed. */
export const shown: Record<Place, Signal<string | null>> = { left: signal(null), right: signal(null) };

/** Registers `panel` and its command "panel.<id>". */
export function register(panel: Panel): void {
  registry.set(panel.id, panel);
  registerCommand({ id: `panel.${panel.id}`, titleKey: panel.titleKey, binding: panel.binding, run: () => toggle(panel.id) });
}

export function panel(id: string): Panel | undefined {
  return registry.get(id);
}

/** The panels of `place`, in the order they were registered. */
export function panelsIn(place: Place): Panel[] {
  return [...registry.values()].filter((p) => p.place === place);
}

/** Shows the panel `id` in its place, in place of the one shown there. */
export function show(id: string): void {
  const found = registry.get(id);
  if (found) shown[found.place].value = id;
}

/** Collapses `place`. */
export function hide(place: Place): void {
  shown[place].value = null;
}

/** Shows the panel `id`, or collapses its place when it already shows. */
export function toggle(id: string): void {
  const found = registry.get(id);
  if (!found) return;
  if (shown[found.place].value === id) hide(found.place);
  else show(id);
}
