// A window's life: what it loads at start, what it polls, and how it ends.
import { effect } from "@preact/signals";
import { render } from "preact";
import { startAi } from "../ai/start";
import { startFormat } from "../editor/format/start";
import { pollStatuses } from "../conflicts/store";
import { sealWhenLeaving } from "../history/store";
import { resolveLanguage, useLanguage } from "../i18n";
import { startSearch } from "../search/start";
import { listen } from "../services/events";
import { bridge, type PageStart } from "../services/bridge";
import { checkUpdate, closeWindow, installUpdate, restart } from "../services/framework";
import { request } from "../services/request";
import type { WindowSnapshot } from "../services/requests.gen";
import { openSettings } from "../settings/store";
import { startPanels } from "../start/boot";
import * as docs from "../stores/documents";
import { notify, notifyError } from "../stores/notices";
import { followOtherWindows, loaded, settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { applyTheme } from "../themes";
import { darkOf } from "../themes/user";
import { startWorkspace, useWorkspace } from "../workspace/start";
import { closeTab, newDocument, openFile, saveActive, setMode, showDocument } from "./actions";
import { commandForEvent, register } from "./commands";
import { Frame } from "./frame";
import { showMenu } from "./menu";
import { openRequested } from "./opened";
import { registerPanels } from "./panels";
import { startUpdate } from "./update";

/** How often the window asks for files the system wants opened here, and for file states. */
const OPENED_FILES_MS = 500;
const STATUSES_MS = 2000;

/** The shell asks the page to close by this event when the writer closes the window. */
export const CLOSE_REQUESTED = "kimbet:close";
export const QUIT = "kimbet:quit";

export async function startWindow(root: HTMLElement, label: string): Promise<void> {
  // Screenshot overlays get their own page with the screenshot feature.
  if (label.startsWith("shot-")) return;
  const [record, recent, recoveries, session] = await Promise.all([
    request("settings", {}),
    request("recent", {}),
    request("recoveries", {}),
    request("windowSession", {}),
  ]);
  loaded(record);
  effect(() => {
    const current = settings.value;
    if (!current) return;
    applyTheme(current, darkOf);
    void useLanguage(resolveLanguage(current.language, navigator.languages)).catch(notifyError);
  });
  // "auto" follows the system's appearance as it changes.
  matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
    if (settings.value) applyTheme(settings.value, darkOf);
  });
  registerCommands();
  registerPanels();
  sealWhenLeaving();
  tabs.followRecoveries();
  startWorkspace();
  startSearch();
  startAi();
  startFormat();
  void showMenu(settings.value?.shortcuts ?? {}, notifyError).catch(notifyError);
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
  void startPanels(
    record,
    recent,
    recoveries.filter((r) => !reopened.has(r.id)),
  );
  requestAnimationFrame(() => requestAnimationFrame(() => void request("ready", {}).catch(notifyError)));

  await Promise.all([followOtherWindows(), listen(QUIT, () => void leave(true)), listen(CLOSE_REQUESTED, () => void leave(false))]);
  poll(OPENED_FILES_MS, async () => openRequested(await request("openedFiles", {})));
  poll(STATUSES_MS, pollStatuses);
  void offerUpdate();
}

// Each poll starts after the previous one ended; a failure waits for the next round.
function poll(ms: number, run: () => Promise<void>): void {
  const round = () =>
    void run()
      .catch(() => undefined)
      .finally(() => setTimeout(round, ms));
  setTimeout(round, ms);
}

// The tabs of the stored session, each from its unsaved text when it has one, else from
// its file. Answers the recovery ids used.
async function reopen(session: WindowSnapshot): Promise<Set<string>> {
  tabs.moved({ width: session.width, height: session.height, x: session.x, y: session.y });
  if (session.workspace) void useWorkspace(session.workspace).catch(notifyError);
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
  register({ id: "file.save", titleKey: "ui.save", binding: "mod+s", run: () => saveActive() });
  register({ id: "file.saveAs", titleKey: "ui.saveAs", binding: "mod+shift+s", run: () => saveActive(true) });
  register({ id: "file.close", titleKey: "ui.close", binding: "mod+w", run: () => closeTab(tabs.active.value) });
  register({ id: "view.writing", titleKey: "ui.modeWriting", binding: "mod+1", run: () => setMode("writing") });
  register({ id: "view.split", titleKey: "ui.modeSplit", binding: "mod+2", run: () => setMode("split") });
  register({ id: "view.source", titleKey: "ui.modeSource", binding: "mod+3", run: () => setMode("source") });
  register({ id: "file.settings", titleKey: "ui.settings", binding: "mod+,", run: () => openSettings() });
}

function onKey(event: KeyboardEvent): void {
  const found = commandForEvent(event, settings.value?.shortcuts ?? {});
  if (!found) return;
  event.preventDefault();
  void Promise.resolve(found.run()).catch(notifyError);
}
