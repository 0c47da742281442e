// The AI bar over the active document: the actions marked for it, a field for the writer's
// own instruction, the answer as it streams in with a stop button, and what went wrong in
// the words of the rendering contract. An answer meant to be read opens in a dialog.
import { useEffect, useRef } from "preact/hooks";
import { Modal } from "../components/dialog";
import { lookup, t } from "../i18n";
import { CoreError, errorText } from "../services/errors";
import { openSettings } from "../settings/store";
import { get, type OpenDocument } from "../stores/documents";
import { notify, notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { targetOf } from "../editor/targets";
import { ASK, barActions, resolveActions, type ResolvedAction } from "./actions";
import { bar, closeBar, openBar, type BarSession } from "./session";
import { aiSettings, catalog, loadAiSettings, loadCatalog, retiring } from "./settings";

const nameOf = (action: ResolvedAction) => action.name ?? t(action.nameKey ?? action.id);

/** Whether the assistant can be asked: a document is shown and loaded. */
export function canAssist(): boolean {
  const id = tabs.activeTab()?.documentId;
  const doc = id ? get(id) : undefined;
  return doc?.load.value === "ready";
}

/** Opens the bar on the active document's selection. */
export async function assist(): Promise<void> {
  const id = tabs.activeTab()?.documentId;
  const target = id ? targetOf(id) : undefined;
  const doc = id ? get(id) : undefined;
  if (!doc || !target) return;
  if (doc.info.value.paged) return void notify("info", { kind: "text", key: "ui.aiPaged" });
  void loadAiSettings().catch(notifyError);
  void loadCatalog().catch(() => undefined);
  if (!(await openBar(doc, target.selected()))) notify("info", { kind: "text", key: "ui.aiNeedsSelection" });
  setTimeout(() => document.querySelector<HTMLInputElement>(".kb-ai-bar input")?.focus());
}

function leave(doc: OpenDocument): void {
  closeBar();
  targetOf(doc.id)?.focus();
}

function ModelNotice({ action }: { action: ResolvedAction | null }) {
  const record = aiSettings.value;
  if (!record) return null;
  const notice = retiring(catalog.value, action?.model?.provider ?? record.provider, action?.model?.model ?? record.model);
  return notice ? (
    <p class="kb-ai-notice" role="status">
      {t("ui.aiModelDeprecated", notice)}
    </p>
  ) : null;
}

// The way to the assistant's settings, beside the message that it is switched off.
function SettingsLink() {
  return (
    <button type="button" class="kb-ai-settings-link" onClick={() => openSettings("ai")}>
      {t("ui.aiSettings")}
    </button>
  );
}

// Told as the bar opens on an assistant that is switched off, before any action is tried.
function SwitchedOff() {
  return (
    <div class="kb-ai-row kb-ai-off">
      <span class="kb-ai-error" role="status">
        {t("backend.aiDisabled")}
      </span>
      <SettingsLink />
    </div>
  );
}

function Progress({ session }: { session: BarSession }) {
  const job = session.job.value;
  if (!job) return null;
  const state = job.state.value;
  const running = state === "starting" || state === "running";
  const problem = session.failure.value ?? (state === "failed" ? job.error.value : null);
  return (
    <div class="kb-ai-progress">
      {job.answer.value !== "" && !session.shown.value ? (
        <div class="kb-ai-answer" dir="auto" aria-live="polite" aria-busy={running}>
          {job.answer.value}
        </div>
      ) : null}
      <div class="kb-ai-row">
        {running ? (
          <span class="kb-ai-status" role="status">
            {t("ui.aiWriting")}
          </span>
        ) : null}
        {state === "cancelled" ? (
          <span class="kb-ai-status" role="status">
            {t("ui.aiCancelled")}
          </span>
        ) : null}
        {problem ? (
          <span class="kb-ai-error" role="alert">
            {errorText(problem, lookup)}
          </span>
        ) : null}
        {problem instanceof CoreError && problem.key === "backend.aiDisabled" ? <SettingsLink /> : null}
        {running ? (
          <button type="button" onClick={() => session.cancel()}>
            {t("ui.aiStop")}
          </button>
        ) : null}
      </div>
    </div>
  );
}

/** The dialog of an answer to read, over the whole window: inside the bar, the panes would cover it. */
export function AiAnswerHost() {
  const session = bar.value;
  return session ? <Answer session={session} doc={session.doc} /> : null;
}

function Answer({ session, doc }: { session: BarSession; doc: OpenDocument }) {
  const shown = session.shown.value;
  if (!shown) return null;
  const replace = async () => {
    if (await session.replace(shown.answer, shown.action)) leave(doc);
  };
  return (
    <Modal role="dialog" labelledBy="kb-ai-answer-title" onEscape={() => leave(doc)} class="kb-ai-dialog">
      <h2 id="kb-ai-answer-title">{t("ui.aiAnswer")}</h2>
      {shown.changed ? <p role="alert">{t("ui.aiTextChanged")}</p> : null}
      <div class="kb-ai-answer" dir="auto" tabIndex={0}>
        {shown.answer}
      </div>
      <div class="kb-dialog-choices">
        {shown.changed ? null : (
          <button type="button" onClick={() => void replace()}>
            {t("ui.aiReplaceSelection")}
          </button>
        )}
        <button type="button" onClick={() => leave(doc)}>
          {t("ui.close")}
        </button>
      </div>
    </Modal>
  );
}

export function AiBar({ doc }: { doc: OpenDocument }) {
  const session = bar.value;
  const field = useRef<HTMLInputElement>(null);
  // The bar goes with its document's view: its job is let go.
  useEffect(() => () => void (bar.peek()?.doc === doc && closeBar()), [doc]);
  if (!session || session.doc !== doc) return null;
  const record = aiSettings.value;
  const actions = record ? resolveActions(record.actions) : resolveActions([]);
  const shown = barActions(actions, record?.barLimit ?? 4);
  const ask = actions.find((action) => action.id === ASK) as ResolvedAction;
  const submit = () => {
    const typed = field.current?.value.trim() ?? "";
    if (typed !== "") void session.run(ask, typed);
  };
  return (
    <section
      class="kb-doc-bar kb-ai-bar"
      aria-label={t("ui.aiAssistant")}
      onKeyDown={(event) => {
        if (event.key !== "Escape" || session.shown.value) return;
        event.preventDefault();
        event.stopPropagation();
        leave(doc);
      }}
    >
      <div class="kb-ai-row" role="toolbar" aria-label={t("ui.aiFeaturesPage")}>
        <span class="kb-ai-title">{t("ui.aiAssistant")}</span>
        {shown.map((action) => (
          <button type="button" class="kb-ai-action" key={action.id} data-action={action.id} onClick={() => void session.run(action)}>
            {nameOf(action)}
          </button>
        ))}
        <input
          ref={field}
          class="kb-field"
          type="text"
          dir="auto"
          aria-label={t("ui.aiInstruction")}
          placeholder={t("ui.aiInstruction")}
          onKeyDown={(event) => {
            if (event.key === "Enter") submit();
          }}
        />
        <button type="button" class="kb-ai-close" aria-label={t("ui.close")} onClick={() => leave(doc)}>
          ×
        </button>
      </div>
      {record?.enabled === false && !session.job.value ? <SwitchedOff /> : null}
      <ModelNotice action={session.action.value} />
      <Progress session={session} />
    </section>
  );
}
