// The frame of a document window: the top bar (view mode, new, open, save), the editor
// area and the notices, with the features' parts in their places (see feature.ts).
import { DialogHost } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { dismiss, notices, type Notice } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { newDocument, openFile, saveActive, setMode } from "./actions";
import { EditorArea } from "./editor-area";
import { type FrameParts, frameParts, hosts } from "./feature";
import { ShortcutsHost } from "./help";
import { PanelPlace } from "./panel-place";
import { UpdateNotice } from "./update";

const MODES: Array<{ mode: tabs.Mode; key: string }> = [
  { mode: "writing", key: "ui.modeWriting" },
  { mode: "split", key: "ui.modeSplit" },
  { mode: "source", key: "ui.modeSource" },
];

// The features' parts in the frame's place `place`.
function Parts({ place }: { place: keyof FrameParts }) {
  return (
    <>
      {frameParts(place).map((Part, at) => (
        <Part key={at} />
      ))}
    </>
  );
}

function TopBar() {
  const mode = tabs.activeTab()?.mode;
  return (
    <header class="kb-topbar">
      <Parts place="tabs" />
      <div class="kb-actions">
        <div class="kb-modes" role="radiogroup" aria-label={t("ui.viewMode")}>
          {MODES.map((m) => (
            <button type="button" role="radio" aria-checked={mode === m.mode} key={m.mode} disabled={!mode} onClick={() => setMode(m.mode)}>
              {t(m.key)}
            </button>
          ))}
        </div>
        <Parts place="tools" />
        <button type="button" onClick={() => void newDocument()}>
          {t("ui.newDocument")}
        </button>
        <button type="button" onClick={openFile}>
          {t("ui.open")}
        </button>
        <button type="button" onClick={() => saveActive()} disabled={!mode}>
          {t("ui.save")}
        </button>
        <Parts place="end" />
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
      <Parts place="alerts" />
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
        {tabs.tabs.value.length > 0 ? <EditorArea /> : <Parts place="empty" />}
        <PanelPlace place="right" />
      </div>
      <Parts place="statusBar" />
      <Notices />
      <DialogHost />
      <ShortcutsHost />
      {hosts().map((Host, at) => (
        <Host key={at} />
      ))}
    </div>
  );
}
