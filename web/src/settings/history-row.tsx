// The history row beside the version-history switch: how much history is stored, and
// clearing all of it once the writer confirms in the row itself (a question over the
// settings dialog would sit behind it).
import { useEffect, useState } from "preact/hooks";
import { clearAll, loadStats, stats } from "../history/store";
import { catalogue, t } from "../i18n";
import { byteSize } from "../i18n/plural";
import { notifyError } from "../stores/notices";

export function HistoryRow() {
  const [confirming, setConfirming] = useState(false);
  useEffect(() => {
    void loadStats().catch(notifyError);
  }, []);
  const counts = stats.value;
  const language = catalogue.value.language;
  const clear = async () => {
    setConfirming(false);
    await clearAll();
  };
  return (
    <div class="kb-setting kb-history-row">
      <p role="status">
        {counts
          ? t("ui.historyStats", {
              versions: counts.versions.toLocaleString(language),
              files: counts.files.toLocaleString(language),
              size: byteSize(counts.bytes),
            })
          : t("ui.loading")}
      </p>
      {confirming ? (
        <div role="group" aria-labelledby="kb-history-clear-question">
          <span id="kb-history-clear-question">{t("ui.historyClearConfirm")}</span>
          <button type="button" onClick={() => void clear().catch(notifyError)}>
            {t("ui.historyClear")}
          </button>
          <button type="button" onClick={() => setConfirming(false)}>
            {t("ui.cancel")}
          </button>
        </div>
      ) : (
        <button type="button" disabled={!counts || counts.versions === 0} onClick={() => setConfirming(true)}>
          {t("ui.historyClear")}
        </button>
      )}
    </div>
  );
}
