// The import's part of a window: File ▸ Import…, whose dialog loads when first asked for.
import { register } from "../shell/commands";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./import.css";

export function registerImport(): void {
  register({
    id: "file.import",
    titleKey: "ui.importMenu",
    binding: null,
    run: async () => (await import("./dialog")).openImportDialog(),
  });
}
