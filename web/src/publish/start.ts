// The publishing part of a window: the File menu's Publish… and the strip a copy leaves. The
// dialog, with its drawing of code and formulas, loads when first asked for. Ctrl+E exports
// and Ctrl+P opens quick open, so publishing takes Ctrl+Shift+P.
import { register } from "../shell/commands";
import { activeDocument } from "../stores/tabs";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./publish.css";

/** Whether the window shows a Markdown document to publish. */
const canPublish = () => activeDocument()?.info.value.kind === "markdown";

export function registerPublish(): void {
  register({
    id: "file.publish",
    titleKey: "ui.publishMenu",
    binding: "mod+shift+p",
    run: async () => (await import("./dialog")).openPublishDialog(),
    enabled: canPublish,
  });
}
