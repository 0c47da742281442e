// The import dialog: the native chooser picks an HTML, Word or PDF file, the dialog shows the
// job's stage while it reads it, then the warnings and the Markdown in the source view's
// editor, where the writer can correct it (reading order, tables) before Accept opens it as
// a new tab.
import { useEffect, useRef } from "preact/hooks";
import { SourceView } from "../editor/source";
import { Modal, showOver } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText, renderMessage } from "../services/errors";
import { openDialog } from "../services/framework";
import { showDocument } from "../shell/actions";
import { notifyError } from "../stores/notices";
import { IMPORT_EXTENSIONS, ImportSession } from "./session";

/** The file to import, or null when the writer cancelled the chooser. */
async function chooseFile(): Promise<string | null> {
  const chosen = await openDialog({
    title: t("ui.importTitle"),
    filters: [{ name: t("ui.importFiles"), extensions: IMPORT_EXTENSIONS }],
  });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

export function ImportDialog(props: { session: ImportSession; close(): void }) {
  const { session } = props;
  const { job } = session;
  const state = job.state.value;
  const box = useRef<HTMLDivElement>(null);
  const done = state === "done";
  useEffect(() => {
    if (done) box.current?.querySelector<HTMLElement>(".cm-content")?.focus();
  }, [done]);
  const accept = async () => {
    const doc = await session.accept();
    showDocument(doc);
    props.close();
  };
  const warnings = job.warnings.value;
  return (
    <Modal role="dialog" labelledBy="kb-import-title" onEscape={props.close} box={box} class="kb-import-dialog">
      <h2 id="kb-import-title">{t("ui.importTitle")}</h2>
      <p class="kb-import-file">
        <bdi>{session.path}</bdi>
      </p>
      {state === "starting" || state === "running" ? (
        <div class="kb-import-progress" role="status">
          <progress />
          <span>{t(job.stage.value)}</span>
        </div>
      ) : null}
      {state === "error" || state === "cancelled" ? (
        <p class="kb-import-failed" role="alert">
          {errorText(job.error.value, lookup)}
        </p>
      ) : null}
      {done ? (
        <>
          {warnings.length === 0 ? null : (
            <ul class="kb-import-warnings" aria-label={t("ui.exportWarnings")}>
              {warnings.map((warning, index) => (
                <li key={index}>{renderMessage(warning, lookup)}</li>
              ))}
            </ul>
          )}
          <p id="kb-import-text-label" class="kb-import-label">
            {t("ui.importText")}
          </p>
          <ImportText session={session} />
        </>
      ) : null}
      <div class="kb-dialog-choices">
        {done ? (
          <button type="button" class="kb-import-accept" disabled={session.accepting.value} onClick={() => void accept().catch(notifyError)}>
            {t("ui.importAccept")}
          </button>
        ) : null}
        <button type="button" class="kb-import-cancel" onClick={props.close}>
          {t(done || state === "running" || state === "starting" ? "ui.cancel" : "ui.close")}
        </button>
      </div>
    </Modal>
  );
}

// The Markdown in the source view's editor, each edit kept as the session's text.
function ImportText({ session }: { session: ImportSession }) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const view: SourceView = new SourceView(host.current as HTMLDivElement, {
      text: session.text.value,
      readOnly: false,
      wrap: true,
      onChange: () => (session.text.value = view.view.state.doc.toString()),
    });
    return () => view.destroy();
  }, [session]);
  return <div ref={host} class="kb-import-text" role="group" aria-labelledby="kb-import-text-label" />;
}

let open = false;

/** Asks for a file, then shows its import; closing the dialog releases the job. */
export async function openImportDialog(): Promise<void> {
  if (open) return;
  open = true;
  const path = await chooseFile().catch((error: unknown) => {
    open = false;
    throw error;
  });
  if (path === null) {
    open = false;
    return;
  }
  const session = new ImportSession(path);
  showOver(
    (close) => <ImportDialog session={session} close={close} />,
    () => {
      session.close();
      open = false;
    },
  );
}
