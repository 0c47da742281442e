// A window's life: what it loads at start, what it polls, and how it ends.
import { effect } from "@preact/signals";
import { render } from "preact";
import { resolveLanguage, useLanguage } from "../i18n";
import { listen } from "../services/events";
import { bridge, type PageStart } from "../services/bridge";
import { checkUpdate, closeWindow, installUpdate, restart } from "../services/framework";
import { request } from "../services/request";
import type { WindowSnapshot } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { notify, notifyError } from "../stores/notices";
import { followOtherWindows, loaded, settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { canZoom, closeTab, newDocument, openFile, QUIT, quit, saveActive, setMode, showDocument, zoom } from "./actions";
import { commandForEvent, register } from "./commands";
import { registerEditCommands } from "./edit";
import { boot, openFolder, ownPage, setUp, type Feature } from "./feature";
import { Frame } from "./frame";
import { registerHelpCommands } from "./help";
import { showMenu } from "./menu";
import { openRequested } from "./opened";
import { poll } from "./poll";
import { startUpdate } from "./update";

/** How often the window asks for files the system wants opened here. */
const OPENED_FILES_MS = 500;

/** The shell asks the page to close by this event when the writer closes the window. */
export const CLOSE_REQUESTED = "kimbet:close";

/** Starts the window `label` with `features`, each set up once. */
export async function startWindow(root: HTMLElement, label: string, features: readonly Feature[]): Promise<void> {
  // A window a feature draws alone (a screenshot's overlay) shows its page and nothing else.
  const page = ownPage(features, label);
  if (page) return page.start(root, label);
  const [record, recent, recoveries, session] = await Promise.all([
    request("settings", {}),
    request("recent", {}),
    request("recoveries", {}),
    request("windowSession", {}),
  ]);
  loaded(record);
  effect(() => {
    const current = settings.value;
    if (current) void useLanguage(resolveLanguage(current.language, navigator.languages)).catch(notifyError);
  });
  registerCommands();
  tabs.followRecoveries();
  setUp(features);
  void showMenu(() => settings.value?.shortcuts ?? {}, notifyError).catch(notifyError);
  render(<Frame />, root);
  const start = bridge().start ?? "first";
  tellRestart(start);
  document.addEventListener("keydown", onKey);
  addEventListener("resize", () => tabs.moved({ ...tabs.geometry.value, width: innerWidth, height: innerHeight }));

  // Without the session switched on, the unsaved texts wait on the start screen instead; a
  // page started again after its web process ended brings its window's tabs back all the
  // same, unless it keeps ending.
  const restore = start === "again" || (start === "first" && record.restoreSession);
  const reopened = session && restore ? await reopen(session) : new Set<string>();
  void boot({ settings: record, recent, recoveries: recoveries.filter((r) => !reopened.has(r.id)) }).catch(notifyError);
  requestAnimationFrame(() => requestAnimationFrame(() => void request("ready", {}).catch(notifyError)));

  await Promise.all([followOtherWindows(), listen(QUIT, () => void leave(true)), listen(CLOSE_REQUESTED, () => void leave(false))]);
  poll(OPENED_FILES_MS, async () => openRequested(await request("openedFiles", {})));
  void offerUpdate();
}

// The tabs of the stored session, each from its unsaved text when it has one, else from
// its file. Answers the recovery ids used.
async function reopen(session: WindowSnapshot): Promise<Set<string>> {
  tabs.moved({ width: session.width, height: session.height, x: session.x, y: session.y });
  if (session.workspace) void openFolder(session.workspace).catch(notifyError);
  const used = new Set<string>();
  for (const saved of session.tabs) {
    const doc = await docs.reopen(saved.path, saved.recoveryId, saved.location.offset).catch((error: unknown) => {
      notifyError(error);
      return null;
    });
    if (!doc) continue;
    if (saved.recoveryId) used.add(saved.recoveryId);
    showDocument(doc, { key: saved.key, mode: saved.mode, location: saved.location, readOnly: saved.readOnly ?? false, recoveryId: saved.recoveryId });
  }
  if (tabs.tabs.value.some((tab) => tab.key === session.active)) tabs.activate(session.active);
  return used;
}

// A page that started again after its web process ended says so, once.
function tellRestart(start: PageStart): void {
  if (start === "again") notify("info", { kind: "text", key: "ui.pageRestarted" });
  if (start === "safely") notify("error", { kind: "text", key: "ui.pageRestartedSafely" });
}

async function offerUpdate(): Promise<void> {
  try {
    const update = await checkUpdate();
    if (!update) return;
    notify(
      "info",
      { kind: "text", key: "ui.updateAvailable", params: { version: update.version } },
      {
        labelKey: "ui.updateInstall",
        run: async () => {
          const shown = startUpdate(update.version);
          try {
            await installUpdate(update, shown.report);
            await leaveWith(restart);
          } catch (error) {
            notifyError(error);
          } finally {
            shown.finished();
          }
        },
      },
    );
  } catch {
    // No update service, or no network: nothing to offer.
  }
}

let leaving = false;

// Every queue settles first: a change the core has not answered would otherwise be lost.
async function leaveWith(end: () => Promise<unknown>): Promise<void> {
  if (leaving) return;
  leaving = true;
  await docs.flushAll();
  await tabs.saved();
  await end();
}

const leave = (quitting: boolean) => leaveWith(() => closeWindow(quitting)).catch(notifyError);

function registerCommands(): void {
  register({ id: "file.new", titleKey: "ui.newDocument", binding: "mod+n", run: newDocument });
  register({ id: "file.open", titleKey: "ui.open", binding: "mod+o", run: openFile });
  // Saving, closing and the views need a document.
  const shown = () => tabs.activeTab() !== undefined;
  register({ id: "file.save", titleKey: "ui.save", binding: "mod+s", run: () => saveActive(), enabled: shown });
  register({ id: "file.saveAs", titleKey: "ui.saveAs", binding: "mod+shift+s", run: () => saveActive(true), enabled: shown });
  register({ id: "file.close", titleKey: "ui.close", binding: "mod+w", run: () => closeTab(tabs.active.value), enabled: shown });
  register({ id: "view.writing", titleKey: "ui.modeWriting", binding: "mod+1", run: () => setMode("writing"), enabled: shown });
  register({ id: "view.split", titleKey: "ui.modeSplit", binding: "mod+2", run: () => setMode("split"), enabled: shown });
  register({ id: "view.source", titleKey: "ui.modeSource", binding: "mod+3", run: () => setMode("source"), enabled: shown });
  register({ id: "file.quit", titleKey: "ui.quit", binding: "mod+q", run: quit });
  register({ id: "view.zoomIn", titleKey: "ui.zoomIn", binding: "mod+=", run: () => zoom(1), enabled: () => canZoom(1) });
  register({ id: "view.zoomOut", titleKey: "ui.zoomOut", binding: "mod+-", run: () => zoom(-1), enabled: () => canZoom(-1) });
  register({ id: "view.zoomReset", titleKey: "ui.zoomReset", binding: "mod+0", run: () => zoom(0), enabled: () => canZoom(0) });
  registerEditCommands();
  registerHelpCommands();
}

function onKey(event: KeyboardEvent): void {
  const found = commandForEvent(event, settings.value?.shortcuts ?? {});
  if (!found) return;
  event.preventDefault();
  void Promise.resolve(found.run()).catch(notifyError);
}
