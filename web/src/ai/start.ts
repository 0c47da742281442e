// The assistant's part of a window: the command that opens the AI bar on the selection (the
// menu's item and the key), greyed while no document is shown, and the bar's styles.
import { register } from "../shell/commands";
import { assist, canAssist } from "./bar";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./ai.css";

export function startAi(): void {
  register({ id: "edit.assist", titleKey: "ui.aiAssistant", binding: "mod+j", run: assist, enabled: canAssist });
}
