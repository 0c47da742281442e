// The window's features, set up in this order when a document window starts. A feature
// is a folder of web/src and one entry here. The editors take what the features add to
// them in this order too: the assistant's marks, find's, the format commands' and the
// pictures' handlers follow one another in each view as listed.
import { AiAnswerHost, AiBar } from "./ai/bar";
import { AssistButton } from "./ai/button";
import { startAppearance } from "./appearance/start";
import { startAi } from "./ai/start";
import { pollStatuses } from "./conflicts/store";
import { ConflictAlerts, ConflictDialog } from "./conflicts/view";
import { startFormat } from "./editor/format/start";
import { TextMenuHost } from "./editor/menu/host";
import { registerExport } from "./export/start";
import { sealWhenLeaving } from "./history/store";
import { registerImport } from "./import/start";
import { registerPublish } from "./publish/start";
import { PublishStrip } from "./publish/strip-view";
import { carryPictures } from "./images/save";
import { registerPictures } from "./images/start";
import { NavigationStrip } from "./navigation-strip/strip";
import { Outline, startOutline } from "./outline/outline";
import { startOverlay } from "./screenshot/page";
import { startCaptures } from "./screenshot/start";
import { SettingsButton } from "./settings/button";
import { SettingsHost } from "./settings/host";
import { startSettings } from "./settings/start";
import { FindBar } from "./search/find-bar";
import { startSearch } from "./search/start";
import type { Feature } from "./shell/feature";
import { poll } from "./shell/poll";
import { startPanels } from "./start/boot";
import { listRecent } from "./start/open-recent";
import { StartScreen } from "./start/start-screen";
import { StatusBar } from "./status/bar";
import { startTabs } from "./tabs/start";
import { TabsTop } from "./tabs/top";
import { QuickOpenHost } from "./workspace/quick-open-dialog";
import { startWorkspace, useWorkspace } from "./workspace/start";

export const FEATURES: readonly Feature[] = [
  {
    start: startWorkspace,
    openFolder: useWorkspace,
    hosts: [QuickOpenHost],
    panels: [{ id: "files", titleKey: "ui.files", place: "left", binding: "mod+shift+e", load: () => import("./workspace/panel") }],
  },
  { start: listRecent, boot: startPanels, frame: { empty: StartScreen } },
  { editor: () => import("./authorship/editor") },
  {
    start: startSearch,
    editor: () => import("./search/editor"),
    bars: [FindBar],
    panels: [{ id: "search", titleKey: "ui.search", place: "left", binding: "mod+shift+f", load: () => import("./search/panel") }],
  },
  {
    start: sealWhenLeaving,
    panels: [{ id: "history", titleKey: "ui.history", place: "right", binding: "mod+shift+h", load: () => import("./history/panel") }],
  },
  { start: startTabs, frame: { tabs: TabsTop } },
  { beside: NavigationStrip },
  { start: startOutline, beside: Outline },
  // The files' states on disk, asked for every 2 s.
  { start: () => poll(2000, pollStatuses), hosts: [ConflictDialog], frame: { alerts: ConflictAlerts } },
  { start: startAi, bars: [AiBar], hosts: [AiAnswerHost], frame: { tools: AssistButton } },
  { start: startFormat, editor: () => import("./editor/format/editor") },
  { editor: () => import("./editor/menu/editor"), hosts: [TextMenuHost] },
  { start: registerPictures, editor: () => import("./images/editor"), moving: carryPictures },
  { editor: () => import("./editor/structure/editor") },
  { start: registerExport },
  { start: registerPublish, frame: { alerts: PublishStrip } },
  { start: registerImport },
  { frame: { statusBar: StatusBar } },
  { start: startSettings, hosts: [SettingsHost], frame: { end: SettingsButton } },
  { start: startCaptures, page: { prefix: "shot-", start: startOverlay } },
  { start: startAppearance, editor: () => import("./appearance/editor") },
];
