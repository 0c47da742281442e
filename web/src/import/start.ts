// The import's part of a window: File ▸ Import… (Ctrl+Shift+I, beside Ctrl+E for export),
// whose dialog loads when first asked for.
import { register } from "../shell/commands";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./import.css";

export function registerImport(): void {
  register({
    id: "file.import",
    titleKey: "ui.importMenu",
    binding: "mod+shift+i",
    run: async () => (await import("./dialog")).openImportDialog(),
  });
}
