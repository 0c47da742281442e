// The export dialog of the active document: the format and what it takes (a template for a
// word processor's file; paper, margins and page choices for a PDF; vertical lines where the
// language allows them), then the save chooser, the job's progress with its stage, and at the
// end the warnings and the written file. And the print dialog: the stage while the page is
// made, until the system's print panel has been answered.
import { useEffect, useRef, useState } from "preact/hooks";
import { Modal, showOver } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText, renderMessage } from "../services/errors";
import { saveDialog } from "../services/framework";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import { notifyError } from "../stores/notices";
import { activeDocument, workspace } from "../stores/tabs";
import { FORMATS, formatInfo, MARGIN_MM, marginAccepted, suggestedPath, type Format } from "./formats";
import type { ConversionJob } from "./job";
import { ExportSession, startPrint, verticalAllowed } from "./store";

/** Where the export is to be written, or null when the writer cancelled the chooser. */
async function choosePath(doc: docs.OpenDocument, format: Format): Promise<string | null> {
  const info = formatInfo(format);
  return saveDialog({
    title: t("ui.exportTitle"),
    defaultPath: suggestedPath(doc.info.value, info.extension, workspace.value),
    filters: [{ name: t(info.labelKey), extensions: [info.extension] }],
    canCreateDirectories: true,
  });
}

// The stage a job's progress names; a printout makes its pages, not a file.
const stageText = (stage: string, printing: boolean) => t(printing && stage === "backend.generating" ? "ui.printGenerating" : stage);

function Progress(props: { job: ConversionJob; preview?: boolean; printing?: boolean }) {
  const { job } = props;
  const state = job.state.value;
  if (state === "starting" || state === "running") {
    return (
      <div class="kb-export-progress" role="status">
        <progress />
        <span>{stageText(job.stage.value, props.printing ?? false)}</span>
      </div>
    );
  }
  if (state !== "done") {
    return (
      <p class="kb-export-failed" role="alert">
        {errorText(job.error.value, lookup)}
      </p>
    );
  }
  const warnings = job.warnings.value;
  return (
    <div class="kb-export-result" role="status">
      {job.path.value === null || props.preview ? null : (
        <p>
          {t("ui.exportDone")} <bdi class="kb-export-path">{job.path.value}</bdi>
        </p>
      )}
      {warnings.length === 0 ? null : (
        <>
          <h3>{t("ui.exportWarnings")}</h3>
          <ul class="kb-export-warnings">
            {warnings.map((warning, index) => (
              <li key={index}>{renderMessage(warning, lookup)}</li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}

function Toggle(props: { id: string; labelKey: string; checked: boolean; set(value: boolean): void; disabled: boolean }) {
  return (
    <div class="kb-export-toggle">
      <input id={props.id} type="checkbox" checked={props.checked} disabled={props.disabled} onChange={(event) => props.set(event.currentTarget.checked)} />
      <label for={props.id}>{t(props.labelKey)}</label>
    </div>
  );
}

export function ExportDialog(props: { session: ExportSession; close(): void }) {
  const { session } = props;
  const choices = session.choices.value;
  const info = formatInfo(choices.format);
  const job = session.job.value;
  const busy = session.busy.value;
  const [margin, setMargin] = useState(String(choices.marginMm));
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("select")?.focus();
    session.loadTemplates().catch(notifyError);
  }, [session]);
  const marginOk = !info.paged || marginAccepted(Number(margin));
  const vertical = info.vertical && verticalAllowed(session.lang);
  const exportTo = async () => {
    const path = await choosePath(session.doc, choices.format);
    if (path !== null) session.start(path);
  };
  const path = job?.state.value === "done" && !session.preview.value ? job.path.value : null;
  return (
    <Modal role="dialog" labelledBy="kb-export-title" onEscape={props.close} box={box} class="kb-export-dialog">
      <h2 id="kb-export-title">{t("ui.exportTitle")}</h2>
      <form
        class="kb-export-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (marginOk && !busy) void exportTo().catch(notifyError);
        }}
      >
        <label for="kb-export-format">{t("ui.exportFormat")}</label>
        <select
          id="kb-export-format"
          value={choices.format}
          disabled={busy}
          onChange={(event) => session.choose({ format: event.currentTarget.value as Format })}
        >
          {FORMATS.map((format) => (
            <option key={format.format} value={format.format}>
              {t(format.labelKey)}
            </option>
          ))}
        </select>
        {info.word ? (
          <>
            <label for="kb-export-template">{t("ui.exportTemplate")}</label>
            <select
              id="kb-export-template"
              value={choices.template}
              disabled={busy}
              onChange={(event) => session.choose({ template: event.currentTarget.value })}
            >
              <option value="default">{t("ui.templateDefault")}</option>
              {session.templates.value.map((template) => (
                <option key={template.id} value={template.id} lang={template.lang} title={template.standard}>
                  {`${template.name} · ${template.standard}`}
                </option>
              ))}
            </select>
          </>
        ) : null}
        {info.paged ? (
          <>
            <label for="kb-export-paper">{t("ui.exportPaper")}</label>
            <select
              id="kb-export-paper"
              value={choices.letter ? "letter" : "a4"}
              disabled={busy}
              onChange={(event) => session.choose({ letter: event.currentTarget.value === "letter" })}
            >
              <option value="a4">{t("ui.exportA4")}</option>
              <option value="letter">{t("ui.exportLetter")}</option>
            </select>
            <label for="kb-export-margin">{t("ui.exportMargin")}</label>
            <div class="kb-export-margin">
              <input
                id="kb-export-margin"
                type="number"
                inputMode="decimal"
                min={MARGIN_MM.min}
                max={MARGIN_MM.max}
                step="any"
                value={margin}
                disabled={busy}
                aria-invalid={!marginOk}
                aria-describedby="kb-export-margin-range"
                onInput={(event) => {
                  const text = event.currentTarget.value;
                  setMargin(text);
                  if (marginAccepted(Number(text))) session.choose({ marginMm: Number(text) });
                }}
              />
              <span id="kb-export-margin-range" class={marginOk ? "kb-export-hint" : "kb-export-hint kb-export-invalid"}>
                {t("ui.exportMarginRange", { min: String(MARGIN_MM.min), max: String(MARGIN_MM.max) })}
              </span>
            </div>
            <div class="kb-export-toggles">
              <Toggle
                id="kb-export-numbers"
                labelKey="ui.exportPageNumbers"
                checked={choices.pageNumbers}
                disabled={busy}
                set={(pageNumbers) => session.choose({ pageNumbers })}
              />
              <Toggle
                id="kb-export-break"
                labelKey="ui.exportBreakBeforeH1"
                checked={choices.breakBeforeH1}
                disabled={busy}
                set={(breakBeforeH1) => session.choose({ breakBeforeH1 })}
              />
              <Toggle
                id="kb-export-bookmarks"
                labelKey="ui.exportBookmarks"
                checked={choices.bookmarks}
                disabled={busy}
                set={(bookmarks) => session.choose({ bookmarks })}
              />
            </div>
          </>
        ) : null}
        {vertical ? (
          <div class="kb-export-toggles">
            <Toggle
              id="kb-export-vertical"
              labelKey="ui.exportVertical"
              checked={choices.vertical}
              disabled={busy}
              set={(value) => session.choose({ vertical: value })}
            />
          </div>
        ) : null}
      </form>
      {job ? <Progress job={job} preview={session.preview.value} /> : null}
      <div class="kb-dialog-choices">
        {path !== null ? (
          <>
            <button type="button" class="kb-export-open" onClick={() => void job?.open().catch(notifyError)}>
              {t("ui.exportOpen")}
            </button>
            <button type="button" onClick={() => void request("revealPath", { path }).catch(notifyError)}>
              {t("ui.exportReveal")}
            </button>
          </>
        ) : null}
        {busy ? (
          <button type="button" onClick={() => session.cancel()}>
            {t("ui.cancel")}
          </button>
        ) : (
          <>
            {choices.format === "pdf" ? (
              <button type="button" disabled={!marginOk} onClick={() => session.start(null)}>
                {t("ui.exportPreview")}
              </button>
            ) : null}
            <button type="button" class="kb-export-start" disabled={!marginOk} onClick={() => void exportTo().catch(notifyError)}>
              {t("ui.exportStart")}
            </button>
          </>
        )}
        <button type="button" onClick={props.close}>
          {t("ui.close")}
        </button>
      </div>
    </Modal>
  );
}

function PrintDialog(props: { job: ConversionJob; close(): void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => box.current?.querySelector("button")?.focus(), []);
  return (
    <Modal role="dialog" labelledBy="kb-print-title" onEscape={() => props.job.cancel()} box={box} class="kb-export-dialog kb-print-dialog">
      <h2 id="kb-print-title">{t("ui.printTitle")}</h2>
      <Progress job={props.job} printing />
      <div class="kb-dialog-choices">
        <button type="button" onClick={() => props.job.cancel()}>
          {t("ui.cancel")}
        </button>
      </div>
    </Modal>
  );
}

let open = false;

/** Opens the export dialog of the active document; closing it releases its job. */
export function openExportDialog(): void {
  const doc = activeDocument();
  if (!doc || open) return;
  open = true;
  const session = new ExportSession(doc);
  showOver(
    (close) => <ExportDialog session={session} close={close} />,
    () => {
      session.close();
      open = false;
    },
  );
}

/**
 * Prints the active document: the dialog shows the job's stage until the print panel has
 * been answered, then goes; a failure is told as a notice.
 */
export function openPrintDialog(): void {
  const doc = activeDocument();
  if (!doc || open) return;
  open = true;
  const job = startPrint(doc);
  showOver(
    (close) => {
      void job.ended.then((state) => {
        if (state === "error") notifyError(job.error.value);
        close();
      });
      return <PrintDialog job={job} close={close} />;
    },
    () => {
      job.release();
      open = false;
    },
  );
}
