// The publish dialog of the active document: the destination, its look and how its pictures
// travel; the preview at the width the paste lands in, in a frame of its own that runs no
// script; what the destination changes and what its limits say; and Copy, which puts the
// copy on the clipboard and leaves the strip that tells what to do next.
import { useEffect, useRef } from "preact/hooks";
import { Modal, showOver } from "../components/dialog";
import { lookup, t } from "../i18n";
import { errorText } from "../services/errors";
import { notifyError } from "../stores/notices";
import { direction } from "../typography/rules";
import { activeDocument } from "../stores/tabs";
import type { Published } from "../services/replies";
import { copyable, PublishSession, type Strategy } from "./store";
import { showStrip } from "./strip";
import { checkText, levelText, lookText, lossText, strategyText } from "./words";

function Findings({ shown }: { shown: Published }) {
  return (
    <>
      {shown.losses.length === 0 ? null : (
        <section class="kb-publish-losses" aria-labelledby="kb-publish-losses-title">
          <h3 id="kb-publish-losses-title">{t("ui.publishLosses")}</h3>
          <ul>
            {shown.losses.map((loss, at) => (
              <li key={at} data-kind={loss.kind}>
                {lossText(loss)}
                {loss.detail === null ? null : (
                  <>
                    {" "}
                    <bdi class="kb-publish-detail">{loss.detail}</bdi>
                  </>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
      {shown.preflight.length === 0 ? null : (
        <section class="kb-publish-checks" aria-labelledby="kb-publish-checks-title">
          <h3 id="kb-publish-checks-title">{t("ui.publishChecks")}</h3>
          <ul>
            {shown.preflight.map((check, at) => (
              <li key={at} data-kind={check.kind} class={`kb-publish-${check.level}`}>
                <span class="kb-publish-level">{levelText(check)}</span> {checkText(check)}
              </li>
            ))}
          </ul>
        </section>
      )}
    </>
  );
}

export function PublishDialog(props: { session: PublishSession; close(): void }) {
  const { session } = props;
  const choice = session.choice.value;
  const preset = session.preset.value;
  const shown = session.preview.value;
  const failure = session.failure.value;
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("select")?.focus();
  }, [preset !== null]);
  const copy = async () => {
    const copied = await session.copy();
    if (!copied) return;
    showStrip(session.doc.id, copied);
    props.close();
  };
  const canCopy = preset !== null && copyable(preset) && !session.copying.value;
  return (
    <Modal role="dialog" labelledBy="kb-publish-title" onEscape={props.close} box={box} class="kb-publish-dialog">
      <h2 id="kb-publish-title">{t("ui.publishTitle")}</h2>
      <div class="kb-publish-body">
        <div class="kb-publish-side">
          {choice && preset ? (
            <form class="kb-publish-form" onSubmit={(event) => event.preventDefault()}>
              <label for="kb-publish-destination">{t("ui.publishDestination")}</label>
              <select id="kb-publish-destination" value={choice.preset} onChange={(event) => session.choose({ preset: event.currentTarget.value })}>
                {session.presets.value.map((p) => (
                  <option key={p.id} value={p.id} disabled={!p.ready}>
                    {p.ready ? t(p.nameKey) : t("ui.publishNotReady", { name: t(p.nameKey) })}
                  </option>
                ))}
              </select>
              {preset.themes.length === 0 ? null : (
                <>
                  <label for="kb-publish-look">{t("ui.publishLook")}</label>
                  <select id="kb-publish-look" value={choice.theme ?? ""} onChange={(event) => session.choose({ theme: event.currentTarget.value })}>
                    {preset.themes.map((look) => (
                      <option key={look} value={look}>
                        {lookText(look)}
                      </option>
                    ))}
                  </select>
                </>
              )}
              <label for="kb-publish-images">{t("ui.publishImages")}</label>
              <select
                id="kb-publish-images"
                value={choice.imageStrategy}
                disabled={preset.imageAllowed.length < 2}
                onChange={(event) => session.choose({ imageStrategy: event.currentTarget.value as Strategy })}
              >
                {preset.imageAllowed.map((strategy) => (
                  <option key={strategy} value={strategy}>
                    {strategyText(strategy)}
                  </option>
                ))}
              </select>
            </form>
          ) : (
            <p role="status">{t("ui.loading")}</p>
          )}
          {failure === null ? null : (
            <p class="kb-publish-failed" role="alert">
              {errorText(failure, lookup)}
            </p>
          )}
          {shown ? <Findings shown={shown} /> : null}
        </div>
        {/* The page scrolls from the side its own lines start on. */}
        <div class="kb-publish-preview" dir={direction(session.lang)}>
          {shown && preset ? (
            <iframe
              class="kb-publish-page"
              title={t("ui.publishPreview")}
              sandbox=""
              srcdoc={shown.html}
              data-preset={shown.preset}
              style={{ inlineSize: `${preset.width}px` }}
            />
          ) : null}
        </div>
      </div>
      {preset && !copyable(preset) ? (
        <p class="kb-publish-note" id="kb-publish-note">
          {t(preset.output === "image" ? "ui.publishSavesImage" : "ui.publishSavesFiles")}
        </p>
      ) : null}
      <div class="kb-dialog-choices">
        <button
          type="button"
          class="kb-publish-copy"
          disabled={!canCopy}
          aria-describedby={preset && !copyable(preset) ? "kb-publish-note" : undefined}
          onClick={() => void copy().catch(notifyError)}
        >
          {t("ui.publishCopy")}
        </button>
        <button type="button" onClick={props.close}>
          {t("ui.close")}
        </button>
      </div>
    </Modal>
  );
}

let open = false;

/** Opens the publish dialog of the active document; closing it stops its preview. */
export function openPublishDialog(): void {
  const doc = activeDocument();
  if (!doc || open) return;
  open = true;
  const session = new PublishSession(doc);
  showOver(
    (close) => <PublishDialog session={session} close={close} />,
    () => {
      session.close();
      open = false;
    },
  );
  session.load().catch(notifyError);
}
