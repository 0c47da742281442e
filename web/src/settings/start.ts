// The settings in a document window: their command, and the screenshot shortcut they hold
// put in force as the window starts and whenever it changes.
import { register } from "../shell/commands";
import { followShortcut } from "./capture-shortcut";
import { openSettings } from "./store";

export function startSettings(): void {
  register({ id: "file.settings", titleKey: "ui.settings", binding: "mod+,", run: () => openSettings() });
  followShortcut();
}
