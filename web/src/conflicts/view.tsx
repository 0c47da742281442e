// The conflict alerts among the window's notices, and the conflict dialog: the difference
// between the file (or its last commit) and the writer's text, with both ways out.
import { Modal } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText, renderMessage } from "../services/errors";
import * as docs from "../stores/documents";
import { alerts, choose, close, compare, comparing, dismiss, resolve, showDisk, showGit } from "./store";
import "./conflicts.css";

export function ConflictAlerts() {
  return (
    <>
      {[...alerts.value].map(([id, alert]) => {
        const doc = docs.get(id);
        if (!doc) return null;
        const name = doc.info.value.name;
        return (
          <div class="kb-notice kb-notice-error kb-conflict" role="alert" key={id}>
            <span>{t(alert.kind === "edited" ? "ui.conflictEdited" : "ui.conflictMissing", { name })}</span>
            {alert.kind === "edited" ? (
              <>
                <button type="button" onClick={() => void compare(id)}>
                  {t("ui.conflictCompare")}
                </button>
                <button type="button" onClick={() => void resolve(id, "disk")}>
                  {t("ui.conflictTakeDisk")}
                </button>
              </>
            ) : null}
            <button type="button" onClick={() => void resolve(id, "mine")}>
              {t("ui.conflictKeepMine")}
            </button>
            <button type="button" aria-label={t("ui.dismiss")} onClick={() => dismiss(id)}>
              ×
            </button>
          </div>
        );
      })}
    </>
  );
}

// A unified difference, one line a row, marked by what the line is.
function Diff({ text }: { text: string }) {
  if (text === "") return <p role="status">{t("ui.diffNone")}</p>;
  return (
    <pre class="kb-diff" dir="ltr" tabIndex={0}>
      {text.split("\n").map((line, at) => {
        const kind = lineClass(line);
        const marked = kind === "kb-diff-add" || kind === "kb-diff-del" || kind === "kb-diff-same";
        return (
          <span key={at} class={kind}>
            {marked ? line.slice(0, 1) : null}
            <bdi>{marked ? line.slice(1) : line}</bdi>
            {"\n"}
          </span>
        );
      })}
    </pre>
  );
}

function lineClass(line: string): string {
  if (line.startsWith("+++ ") || line.startsWith("--- ")) return "kb-diff-head";
  if (line.startsWith("@@")) return "kb-diff-hunk";
  if (line.startsWith("+")) return "kb-diff-add";
  if (line.startsWith("-")) return "kb-diff-del";
  return "kb-diff-same";
}

function Cut({ truncated }: { truncated: boolean }) {
  return truncated ? <p class="kb-diff-cut">{t("ui.diffTruncated")}</p> : null;
}

function DiskView() {
  const current = comparing.value;
  if (!current?.review) return current?.busy ? <p aria-busy="true">{t("ui.loading")}</p> : null;
  return (
    <>
      <Diff text={current.review.diff} />
      <Cut truncated={current.review.truncated} />
    </>
  );
}

function GitView() {
  const git = comparing.value?.git;
  if (!git) return <p aria-busy="true">{t("ui.loading")}</p>;
  return (
    <>
      {git.message ? <p role="status">{renderMessage(git.message, lookup)}</p> : null}
      {git.status ? (
        <p class="kb-git-status" dir="ltr">
          <code>{git.status}</code>
        </p>
      ) : null}
      {git.available ? <Diff text={git.diff} /> : null}
      <Cut truncated={git.truncated} />
    </>
  );
}

export function ConflictDialog() {
  const current = comparing.value;
  if (!current) return null;
  const doc = docs.get(current.id);
  if (!doc) return null;
  const views = [
    { view: "disk", labelKey: "ui.diff", show: showDisk },
    { view: "git", labelKey: "ui.conflictGit", show: () => void showGit() },
  ] as const;
  return (
    <Modal role="dialog" labelledBy="kb-conflict-title" onEscape={close} class="kb-conflict-dialog">
      <h2 id="kb-conflict-title">{t("ui.conflictTitle", { name: doc.info.value.name })}</h2>
      <div class="kb-conflict-views" role="tablist">
        {views.map((v) => (
          <button type="button" role="tab" key={v.view} aria-selected={current.view === v.view} onClick={v.show}>
            {t(v.labelKey)}
          </button>
        ))}
      </div>
      {current.refusal ? (
        <p class="kb-conflict-refusal" role="alert">
          {t(current.refusal)}
        </p>
      ) : null}
      {current.error ? (
        <p class="kb-conflict-refusal" role="alert">
          {errorText(current.error, lookup)}
        </p>
      ) : null}
      <div class="kb-conflict-body" role="tabpanel">
        {current.view === "disk" ? <DiskView /> : <GitView />}
      </div>
      <div class="kb-dialog-choices">
        <button type="button" disabled={!current.review || current.busy} onClick={() => void choose("disk")}>
          {t("ui.conflictTakeDisk")}
        </button>
        <button type="button" disabled={!current.review || current.busy} onClick={() => void choose("mine")}>
          {t("ui.conflictKeepMine")}
        </button>
        <button type="button" onClick={close}>
          {t("ui.cancel")}
        </button>
      </div>
    </Modal>
  );
}
