// The workspace's part of a window: its commands, its panel shown once a folder is open,
// the events poll, names sorted in the interface language, the tree read again when text
// files are shown or hidden, and drops from outside.
import { effect } from "@preact/signals";
import { catalogue } from "../i18n";
import { register } from "../shell/commands";
import { chooseFolder } from "../shell/file-dialogs";
import { show } from "../shell/panels";
import { notifyError } from "../stores/notices";
import { settings, settled } from "../stores/settings";
import { droppedFiles, openDropped } from "./drops";
import { openQuickOpen } from "./quick-open-dialog";
import { openWorkspace, refreshAll, useCollation } from "./tree";
import { EVENTS_MS, pollEvents } from "./watch";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./workspace.css";

/** The id of the file tree's panel. */
export const FILES_PANEL = "files";

/** Asks for a folder in the system's chooser and makes it the workspace. */
export async function chooseWorkspace(): Promise<void> {
  try {
    const path = await chooseFolder();
    if (path !== null) await useWorkspace(path);
  } catch (error) {
    notifyError(error);
  }
}

/** Makes `path` the workspace and shows its tree. */
export async function useWorkspace(path: string): Promise<void> {
  await openWorkspace(path);
  show(FILES_PANEL);
}

export function startWorkspace(): void {
  register({ id: "file.openFolder", titleKey: "ui.openWorkspace", binding: "mod+shift+o", run: chooseWorkspace });
  register({ id: "file.quickOpen", titleKey: "ui.quickOpen", binding: "mod+p", run: openQuickOpen });
  effect(() => useCollation(catalogue.value.language));
  let textFiles: boolean | undefined;
  effect(() => {
    const shown = settings.value?.showTextFiles;
    // Listed again once the core holds the change: the record shows it before.
    if (textFiles !== undefined && shown !== textFiles) void settled().then(refreshAll).catch(notifyError);
    textFiles = shown;
  });
  const round = () =>
    void pollEvents()
      .catch(() => undefined)
      .finally(() => setTimeout(round, EVENTS_MS));
  setTimeout(round, EVENTS_MS);
  document.addEventListener("dragover", (event) => {
    if (event.dataTransfer?.types.includes("Files")) event.preventDefault();
  });
  document.addEventListener("drop", (event) => {
    if (event.defaultPrevented || !event.dataTransfer?.types.includes("Files")) return;
    event.preventDefault();
    void openDropped(droppedFiles(event.dataTransfer));
  });
}
