// The tabs of a window: the keys that move between them, and the window's title after the
// active one.
import { bindingOfEvent, command, register } from "../shell/commands";
import * as tabs from "../stores/tabs";
import { followTitle } from "./title";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./tabs.css";

// Ctrl+Tab and Ctrl+Shift+Tab move as the commands' own keys do, whatever those are.
const ALSO: Readonly<Record<string, string>> = { "mod+tab": "tab.next", "mod+shift+tab": "tab.previous" };

export function startTabs(): void {
  const enabled = () => tabs.tabs.value.length > 1;
  register({ id: "tab.next", titleKey: "ui.nextTab", binding: "mod+pagedown", run: () => tabs.cycle(1), enabled });
  register({ id: "tab.previous", titleKey: "ui.previousTab", binding: "mod+pageup", run: () => tabs.cycle(-1), enabled });
  document.addEventListener(
    "keydown",
    (event) => {
      // Shift+Tab may come as a key the page cannot name (the desktop's left tab): its place names it.
      const key = event.code === "Tab" ? "Tab" : event.key;
      const id = ALSO[bindingOfEvent({ key, ctrlKey: event.ctrlKey, metaKey: event.metaKey, altKey: event.altKey, shiftKey: event.shiftKey })];
      const found = id ? command(id) : undefined;
      if (!found) return;
      // The key would otherwise move the focus, or reach the text as a tab.
      event.preventDefault();
      event.stopPropagation();
      if (found.enabled?.() ?? true) void found.run();
    },
    true,
  );
  followTitle();
}
