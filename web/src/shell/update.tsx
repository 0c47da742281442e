// The update being installed, as the updater reports it: "Started" with the package's size
// when known, "Progress" with each chunk's size, "Finished" when the download is done and
// the package goes in place. The frame shows it as a small notice with a progress bar.
// Reports of any other shape are passed over: the bar then shows less, never wrongly.
import { signal } from "@preact/signals";
import { t } from "../i18n";
import "./update.css";

export interface UpdateProgress {
  version: string;
  phase: "downloading" | "installing";
  /** Bytes received so far. */
  received: number;
  /** The package's size, when the updater knows it. */
  total: number | null;
}

export const updateProgress = signal<UpdateProgress | null>(null);

const count = (value: unknown): number | null => (typeof value === "number" && Number.isSafeInteger(value) && value >= 0 ? value : null);

/** The progress after the updater's report `event`. */
export function progressed(progress: UpdateProgress, event: unknown): UpdateProgress {
  if (typeof event !== "object" || event === null) return progress;
  const { event: kind, data } = event as { event?: unknown; data?: Record<string, unknown> };
  switch (kind) {
    case "Started":
      return { ...progress, phase: "downloading", received: 0, total: count(data?.["contentLength"]) };
    case "Progress": {
      const chunk = count(data?.["chunkLength"]);
      return chunk === null ? progress : { ...progress, received: progress.received + chunk };
    }
    case "Finished":
      return { ...progress, phase: "installing" };
    default:
      return progress;
  }
}

/** Shows the installation of `version` from now on, until `finished`. */
export function startUpdate(version: string): { report(event: unknown): void; finished(): void } {
  updateProgress.value = { version, phase: "downloading", received: 0, total: null };
  return {
    report: (event) => {
      if (updateProgress.value) updateProgress.value = progressed(updateProgress.value, event);
    },
    finished: () => {
      updateProgress.value = null;
    },
  };
}

export function UpdateNotice() {
  const progress = updateProgress.value;
  if (!progress) return null;
  const key = progress.phase === "installing" ? "ui.updateInstalling" : "ui.updateDownloading";
  const text = t(key, { version: progress.version });
  // Without a size the bar moves to and fro: it is busy, not stuck.
  const known = progress.total !== null && progress.total > 0 && progress.phase === "downloading";
  return (
    <div class="kb-notice kb-update" role="status">
      <span>{text}</span>
      {known ? (
        <progress aria-label={text} max={progress.total as number} value={Math.min(progress.received, progress.total as number)} />
      ) : (
        <progress aria-label={text} />
      )}
    </div>
  );
}
