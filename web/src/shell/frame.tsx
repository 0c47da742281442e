// The frame of a document window: the top bar (tabs, view mode, new, open, save), the
// editor area, the status bar and the notices.
import { AiAnswerHost } from "../ai/bar";
import { DialogHost } from "../components/dialog";
import { ConflictAlerts, ConflictDialog } from "../conflicts/view";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { SettingsHost } from "../settings/host";
import { openSettings } from "../settings/store";
import { StartScreen } from "../start/start-screen";
import * as docs from "../stores/documents";
import { dismiss, notices, type Notice } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { QuickOpenHost } from "../workspace/quick-open-dialog";
import { closeTab, newDocument, openFile, saveActive, setMode } from "./actions";
import { EditorArea } from "./editor-area";
import { PanelPlace } from "./panel-place";
import { UpdateNotice } from "./update";

const MODES: Array<{ mode: tabs.Mode; key: string }> = [
  { mode: "writing", key: "ui.modeWriting" },
  { mode: "split", key: "ui.modeSplit" },
  { mode: "source", key: "ui.modeSource" },
];

function TabStrip() {
  return (
    <div class="kb-tabs" role="toolbar" aria-label={t("ui.documentTabs")}>
      {tabs.tabs.value.map((tab) => {
        const doc = tab.documentId ? docs.get(tab.documentId) : undefined;
        const dirty = doc?.info.value.dirty ?? false;
        const selected = tab.key === tabs.active.value;
        const state = doc?.status.value?.state ?? "ready";
        return (
          <div class={`kb-tab${selected ? " kb-tab-active" : ""} kb-tab-${state}`} key={tab.key}>
            <button
              type="button"
              id={`tab-${tab.key}`}
              aria-pressed={selected}
              aria-controls="kb-editor"
              tabIndex={selected ? 0 : -1}
              onClick={() => tabs.activate(tab.key)}
            >
              {doc?.info.value.name ?? tab.name}
              {dirty ? (
                <span class="kb-dirty" aria-label={t("ui.unsaved")}>
                  {" "}
                  •
                </span>
              ) : null}
            </button>
            <button type="button" class="kb-tab-close" aria-label={t("ui.closeTab", { name: tab.name })} onClick={() => closeTab(tab.key)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}

// The window's title for assistive technology: the active document's name.
function Title() {
  const tab = tabs.activeTab();
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  return <h1 class="kb-hidden-title">{doc?.info.value.name ?? tab?.name ?? "Kimbet"}</h1>;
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

function fileState(doc: docs.OpenDocument): string | null {
  const state = doc.status.value?.state;
  if (state === "changed") return t("ui.statusChanged");
  if (state === "missing") return t("ui.statusMissing");
  if (state === "readonly") return t("ui.readOnly");
  return null;
}

function StatusBar() {
  const tab = tabs.activeTab();
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  if (!doc) return <div class="kb-status" role="status" />;
  const info = doc.info.value;
  const state = fileState(doc);
  return (
    <div class="kb-status" role="status">
      <span>{t("ui.words", { count: info.words.toLocaleString() })}</span>
      <span>{t("ui.lines", { count: info.lines.toLocaleString() })}</span>
      <span>{t("ui.readingMinutes", { count: String(info.readingMinutes) })}</span>
      <span>{info.encoding}</span>
      <span>{info.eol}</span>
      <span>{info.dirty ? t("ui.unsaved") : t("ui.saved")}</span>
      {state ? <span class="kb-file-state">{state}</span> : null}
    </div>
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
      <QuickOpenHost />
      <DialogHost />
      <ConflictDialog />
      <AiAnswerHost />
      <SettingsHost />
    </div>
  );
}
