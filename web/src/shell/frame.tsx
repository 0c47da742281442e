// The frame of a document window: the top bar (tabs, view mode, new, open, save), the
// editor area, the status bar and the notices.
import { AssistButton } from "../ai/button";
import { DialogHost } from "../components/dialog";
import { ConflictAlerts } from "../conflicts/view";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { openSettings } from "../settings/store";
import { StartScreen } from "../start/start-screen";
import { StatusBar } from "../status/bar";
import { dismiss, notices, type Notice } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { shownActive } from "../tabs/shown";
import { TabStrip } from "../tabs/strip";
import { newDocument, openFile, saveActive, setMode } from "./actions";
import { EditorArea } from "./editor-area";
import { hosts } from "./feature";
import { ShortcutsHost } from "./help";
import { PanelPlace } from "./panel-place";
import { UpdateNotice } from "./update";

const MODES: Array<{ mode: tabs.Mode; key: string }> = [
  { mode: "writing", key: "ui.modeWriting" },
  { mode: "split", key: "ui.modeSplit" },
  { mode: "source", key: "ui.modeSource" },
];

// The window's title for assistive technology: the active document's name as its tab shows it.
function Title() {
  return <h1 class="kb-hidden-title">{shownActive.value?.label.name ?? "Kimbet"}</h1>;
}

function TopBar() {
  const mode = tabs.activeTab()?.mode;
  return (
    <header class="kb-topbar">
      <Title />
      <TabStrip />
      <div class="kb-actions">
        <div class="kb-modes" role="radiogroup" aria-label={t("ui.viewMode")}>
          {MODES.map((m) => (
            <button type="button" role="radio" aria-checked={mode === m.mode} key={m.mode} disabled={!mode} onClick={() => setMode(m.mode)}>
              {t(m.key)}
            </button>
          ))}
        </div>
        <AssistButton />
        <button type="button" onClick={newDocument}>
          {t("ui.newDocument")}
        </button>
        <button type="button" onClick={openFile}>
          {t("ui.open")}
        </button>
        <button type="button" onClick={() => saveActive()} disabled={!mode}>
          {t("ui.save")}
        </button>
        <button type="button" onClick={() => openSettings()}>
          {t("ui.settings")}
        </button>
      </div>
    </header>
  );
}

function noticeText(notice: Notice): string {
  return notice.body.kind === "error" ? errorText(notice.body.error, lookup) : t(notice.body.key, notice.body.params);
}

// Runs a notice's action; the notice goes, its work goes on.
function act(notice: Notice): void {
  dismiss(notice.id);
  void notice.action?.run();
}

function Notices() {
  return (
    <section class="kb-notices" aria-label={t("ui.notices")} aria-live="polite">
      <UpdateNotice />
      <ConflictAlerts />
      {notices.value.map((notice) => (
        <div class={`kb-notice kb-notice-${notice.level}`} role={notice.level === "error" ? "alert" : "status"} key={notice.id}>
          <span>{noticeText(notice)}</span>
          {notice.action ? (
            <button type="button" onClick={() => act(notice)}>
              {t(notice.action.labelKey)}
            </button>
          ) : null}
          <button type="button" aria-label={t("ui.dismiss")} onClick={() => dismiss(notice.id)}>
            ×
          </button>
        </div>
      ))}
    </section>
  );
}

export function Frame() {
  return (
    <div class="kb-frame">
      <TopBar />
      <div class="kb-body">
        <PanelPlace place="left" />
        {tabs.tabs.value.length > 0 ? <EditorArea /> : <StartScreen />}
        <PanelPlace place="right" />
      </div>
      <StatusBar />
      <Notices />
      <DialogHost />
      <ShortcutsHost />
      {hosts().map((Host, at) => (
        <Host key={at} />
      ))}
    </div>
  );
}
