// The settings that dress the window, applied as they change, in every window at once (the
// store takes the other windows' changes too).
import { effect } from "@preact/signals";
import { settings } from "../stores/settings";
import { startImmersive } from "./immersive";
import { dress } from "./page";
import "./appearance.css";

export function startAppearance(): void {
  effect(() => {
    if (!settings.value) return;
    dress(settings.value);
    if (!settings.value.immersive) delete document.documentElement.dataset["immersed"];
  });
  startImmersive();
}
