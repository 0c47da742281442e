// The conflict alerts among the window's notices, and the conflict dialog: the difference
// between the file (or, inside a git repository, its last commit) and the writer's text,
// with both ways out.
import { Modal } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText, renderMessage } from "../services/errors";
import * as docs from "../stores/documents";
import { ComparedBlock, MarkedText } from "../history/blocks";
import { hunksOf, type Side } from "./compare";
import { alerts, choose, close, compare, comparing, dismiss, resolve, showDisk, showGit, type Comparing } from "./store";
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

// A difference as the history panel shows a comparison: hunk after hunk, each block
// named by what became of it, the other side's lines above the writer's with the words
// that differ marked. `theirsKey` names the other side: the file or the last commit.
function Difference({ text, theirsKey }: { text: string; theirsKey: string }) {
  if (text === "") return <p role="status">{t("ui.diffNone")}</p>;
  const side = (key: string, shown: Side, as: "del" | "ins") => (
    <>
      <span class="kb-conflict-side">{t(key)}</span>
      <MarkedText text={shown.text} marks={shown.marks} as={as} />
    </>
  );
  return (
    <div class="kb-conflict-diff" tabIndex={0}>
      {hunksOf(text).map((hunk, at) => (
        <section class="kb-conflict-hunk" key={at}>
          <p class="kb-conflict-line">{t("ui.diffFromLine", { line: String(hunk.line) })}</p>
          {hunk.blocks.map((block, index) => (
            <ComparedBlock status={block.status} key={index}>
              {block.status === "same" && block.mine ? <MarkedText text={block.mine.text} /> : null}
              {block.status !== "same" && block.theirs ? side(theirsKey, block.theirs, "del") : null}
              {block.status !== "same" && block.mine ? side("ui.sideMine", block.mine, "ins") : null}
            </ComparedBlock>
          ))}
        </section>
      ))}
    </div>
  );
}

function Cut({ truncated }: { truncated: boolean }) {
  return truncated ? <p class="kb-diff-cut">{t("ui.diffTruncated")}</p> : null;
}

function DiskView() {
  const current = comparing.value;
  if (!current?.review) return current?.busy ? <p aria-busy="true">{t("ui.loading")}</p> : null;
  return (
    <>
      <Difference text={current.review.diff} theirsKey="ui.sideDisk" />
      <Cut truncated={current.review.truncated} />
    </>
  );
}

function GitView() {
  const git = comparing.value?.git;
  if (!git?.available) return null;
  return (
    <>
      {git.message ? <p role="status">{renderMessage(git.message, lookup)}</p> : null}
      {git.status ? (
        <p class="kb-git-status" dir="ltr">
          <code>{git.status}</code>
        </p>
      ) : null}
      {git.diff !== "" || !git.message ? <Difference text={git.diff} theirsKey="ui.sideCommit" /> : null}
      <Cut truncated={git.truncated} />
    </>
  );
}

export function ConflictDialog() {
  const current = comparing.value;
  if (!current) return null;
  const doc = docs.get(current.id);
  if (!doc) return null;
  // The last commit's view only inside a repository, where git could compare; alone, the
  // file's comparison needs no tab.
  const views: Array<{ view: Comparing["view"]; labelKey: string; show(): void }> = current.git?.available
    ? [
        { view: "disk", labelKey: "ui.diff", show: showDisk },
        { view: "git", labelKey: "ui.conflictGit", show: showGit },
      ]
    : [];
  return (
    <Modal role="dialog" labelledBy="kb-conflict-title" onEscape={close} class="kb-conflict-dialog">
      <h2 id="kb-conflict-title">{t("ui.conflictTitle", { name: doc.info.value.name })}</h2>
      {views.length > 0 ? (
        <div class="kb-conflict-views" role="tablist">
          {views.map((v) => (
            <button type="button" role="tab" id={`kb-conflict-tab-${v.view}`} key={v.view} aria-selected={current.view === v.view} onClick={v.show}>
              {t(v.labelKey)}
            </button>
          ))}
        </div>
      ) : null}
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
      <div class="kb-conflict-body" {...(views.length > 0 ? { role: "tabpanel", "aria-labelledby": `kb-conflict-tab-${current.view}` } : {})}>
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
