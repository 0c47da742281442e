// The start screen, shown while no tab is open: the ways to begin (a new document, a file,
// a folder) beside the unsaved texts to recover, the offer to be the default application,
// and the recent files and folders.
import { useEffect } from "preact/hooks";
import { t } from "../i18n";
import type { RecentEntry, Recovery } from "../services/replies";
import { openPaths, showDocument } from "../shell/actions";
import { commands } from "../shell/commands";
import { notifyError } from "../stores/notices";
import { useWorkspace } from "../workspace/start";
import { claim, dismissOffer, offered, stopOffering } from "./default-app";
import { clearRecent, discard, forgetRecent, recent, recover, recoveries, refreshRecent } from "./recent";
import "./start.css";

const nameOf = (path: string) => path.split("/").filter(Boolean).pop() ?? path;

function Recoveries() {
  if (recoveries.value.length === 0) return null;
  return (
    <section class="kb-start-section kb-recoveries" aria-labelledby="kb-recoveries-title">
      <h2 id="kb-recoveries-title">{t("ui.recoveries")}</h2>
      <ul>
        {recoveries.value.map((recovery: Recovery) => (
          <li key={recovery.id}>
            <span class="kb-start-name">{recovery.name}</span>
            {recovery.path ? <span class="kb-start-path">{recovery.path}</span> : null}
            <button type="button" onClick={() => void recover(recovery).then((doc) => showDocument(doc, { recoveryId: recovery.id }), notifyError)}>
              {t("ui.recover")}
            </button>
            <button type="button" onClick={() => void discard(recovery).catch(notifyError)}>
              {t("ui.discardRecovery")}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

function DefaultAppOffer() {
  if (!offered.value) return null;
  return (
    <section class="kb-start-section kb-default-app" aria-labelledby="kb-default-app-title">
      <p id="kb-default-app-title">{t("ui.defaultAppOffer")}</p>
      <button type="button" onClick={() => void claim("markdown").catch(notifyError)}>
        {t("ui.defaultAppMake")}
      </button>
      <button type="button" onClick={dismissOffer}>
        {t("ui.notNow")}
      </button>
      <button type="button" onClick={() => void stopOffering().catch(notifyError)}>
        {t("ui.dontAskAgain")}
      </button>
    </section>
  );
}

function RecentItem({ entry }: { entry: RecentEntry }) {
  const name = nameOf(entry.path);
  return (
    <li class={entry.missing ? "kb-recent-missing" : undefined}>
      <button
        type="button"
        class="kb-start-open"
        disabled={entry.missing}
        title={entry.path}
        onClick={() => void (entry.kind === "workspace" ? useWorkspace(entry.path).catch(notifyError) : openPaths([entry.path]))}
      >
        <span class="kb-start-name">{name}</span>
        <span class="kb-start-path">{entry.path}</span>
      </button>
      {entry.kind === "workspace" ? <span class="kb-start-tag">{t("ui.workspace")}</span> : null}
      {entry.missing ? <span class="kb-start-tag kb-start-missing">{t("ui.missing")}</span> : null}
      <button type="button" aria-label={t("ui.forgetRecent", { name })} onClick={() => void forgetRecent(entry.path).catch(notifyError)}>
        ×
      </button>
    </li>
  );
}

function Recent() {
  return (
    <section class="kb-start-section" aria-labelledby="kb-recent-title">
      <header class="kb-start-head">
        <h2 id="kb-recent-title">{t("ui.recentFiles")}</h2>
        <button type="button" disabled={recent.value.length === 0} onClick={() => void clearRecent().catch(notifyError)}>
          {t("ui.clearRecent")}
        </button>
      </header>
      {recent.value.length === 0 ? <p class="kb-muted">{t("ui.noRecent")}</p> : null}
      <ul class="kb-recent">
        {recent.value.map((entry) => (
          <RecentItem entry={entry} key={entry.path} />
        ))}
      </ul>
    </section>
  );
}

// The commands the start screen offers as its buttons, each shown once it is registered.
const BEGIN = ["file.new", "file.open", "file.openFolder"];

function Begin() {
  const registered = commands();
  return (
    <nav class="kb-start-begin" aria-label={t("ui.startBegin")}>
      {BEGIN.map((id) => registered.find((c) => c.id === id)).map((found) =>
        found ? (
          <button type="button" key={found.id} data-command={found.id} onClick={() => void Promise.resolve(found.run()).catch(notifyError)}>
            {t(found.titleKey)}
          </button>
        ) : null,
      )}
    </nav>
  );
}

export function StartScreen() {
  // The list changes while tabs are open; it is read again each time the screen shows.
  useEffect(() => {
    void refreshRecent().catch(() => undefined);
  }, []);
  return (
    <main class="kb-start">
      <h1 class="kb-start-title">Kimbet</h1>
      <div class="kb-start-columns">
        <Begin />
        <div class="kb-start-lists">
          <Recoveries />
          <DefaultAppOffer />
          <Recent />
        </div>
      </div>
    </main>
  );
}
