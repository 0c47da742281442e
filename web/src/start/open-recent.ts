// File > Open Recent lists the start screen's recent files and folders, read again as the
// tabs change, since opening or saving a file is what changes them.
import { computed, effect } from "@preact/signals";
import { openPaths } from "../shell/actions";
import { registerList } from "../shell/menu";
import * as tabs from "../stores/tabs";
import { useWorkspace } from "../workspace/start";
import { recent, refreshRecent } from "./recent";

export function listRecent(): void {
  registerList("recent", () =>
    recent.value.map((entry) => ({
      title: entry.path,
      run: () => (entry.kind === "workspace" ? useWorkspace(entry.path) : openPaths([entry.path])),
    })),
  );
  const paths = computed(() => tabs.tabs.value.map((tab) => tab.path).join("\n"));
  effect(() => {
    void paths.value;
    void refreshRecent().catch(() => undefined);
  });
}
