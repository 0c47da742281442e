// The search part of a window: find and replace in the active document, and its styles.
import { register } from "../shell/commands";
import { openBar } from "./find-bar";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./search.css";

export function startSearch(): void {
  register({ id: "edit.find", titleKey: "ui.find", binding: "mod+f", run: () => openBar("find") });
  register({ id: "edit.replace", titleKey: "ui.replace", binding: "mod+h", run: () => openBar("replace") });
}
