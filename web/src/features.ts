// The window's features, set up in this order when a document window starts. A feature
// is a folder of web/src and one entry here.
import { computed, effect } from "@preact/signals";
import { AiAnswerHost, AiBar } from "./ai/bar";
import { startAi } from "./ai/start";
import { pollStatuses } from "./conflicts/store";
import { ConflictDialog } from "./conflicts/view";
import { startFormat } from "./editor/format/start";
import { registerExport } from "./export/start";
import { sealWhenLeaving } from "./history/store";
import { SettingsHost } from "./settings/host";
import { FindBar } from "./search/find-bar";
import { startSearch } from "./search/start";
import { openPaths } from "./shell/actions";
import type { Feature } from "./shell/feature";
import { registerList } from "./shell/menu";
import { poll } from "./shell/poll";
import { startOutline } from "./shell/outline";
import { recent, refreshRecent } from "./start/recent";
import * as tabs from "./stores/tabs";
import { startTabs } from "./tabs/start";
import { QuickOpenHost } from "./workspace/quick-open-dialog";
import { startWorkspace, useWorkspace } from "./workspace/start";

// File > Open Recent lists the start screen's recent files and folders, read again as the
// tabs change, since opening or saving a file is what changes them.
function listRecent(): void {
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

export const FEATURES: readonly Feature[] = [
  {
    start: startWorkspace,
    hosts: [QuickOpenHost],
    panels: [{ id: "files", titleKey: "ui.files", place: "left", binding: "mod+shift+e", load: () => import("./workspace/panel") }],
  },
  { start: listRecent },
  {
    start: startSearch,
    bars: [FindBar],
    panels: [{ id: "search", titleKey: "ui.search", place: "left", binding: "mod+shift+f", load: () => import("./search/panel") }],
  },
  {
    start: sealWhenLeaving,
    panels: [{ id: "history", titleKey: "ui.history", place: "right", binding: "mod+shift+h", load: () => import("./history/panel") }],
  },
  { start: startTabs },
  { start: startOutline },
  // The files' states on disk, asked for every 2 s.
  { start: () => poll(2000, pollStatuses), hosts: [ConflictDialog] },
  { start: startAi, bars: [AiBar], hosts: [AiAnswerHost] },
  { start: startFormat },
  { start: registerExport },
  { hosts: [SettingsHost] },
];
