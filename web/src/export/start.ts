// The export's part of a window: the File menu's Export… and Print…, and the dialogs' styles.
// The dialogs, with their typesetting and code colouring, load when first asked for. Ctrl+P
// opens quick open and Ctrl+Shift+E the file tree here, so exporting takes Ctrl+E and
// printing Ctrl+Alt+P.
import { register } from "../shell/commands";
import { activeDocument } from "../stores/tabs";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./export.css";

const canExport = () => activeDocument() !== undefined;

export function registerExport(): void {
  register({
    id: "file.export",
    titleKey: "ui.exportMenu",
    binding: "mod+e",
    run: async () => (await import("./dialog")).openExportDialog(),
    enabled: canExport,
  });
  register({
    id: "file.print",
    titleKey: "ui.printMenu",
    binding: "mod+alt+p",
    run: async () => (await import("./dialog")).openPrintDialog(),
    enabled: canExport,
  });
}
