// The settings that dress the window, its theme among them, applied as they change, in every
// window at once (the store takes the other windows' changes too).
import { effect } from "@preact/signals";
import { settings } from "../stores/settings";
import { applyTheme } from "../themes";
import { darkOf } from "../themes/user";
import { startImmersive } from "./immersive";
import { dress } from "./page";
import "./appearance.css";

export function startAppearance(): void {
  const theme = () => {
    if (settings.value) applyTheme(settings.value, darkOf);
  };
  effect(theme);
  // "auto" follows the system's appearance as it changes.
  matchMedia("(prefers-color-scheme: dark)").addEventListener("change", theme);
  effect(() => {
    if (!settings.value) return;
    dress(settings.value);
    if (!settings.value.immersive) delete document.documentElement.dataset["immersed"];
  });
  startImmersive();
}
