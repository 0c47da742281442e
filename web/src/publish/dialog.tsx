// The publish dialog of the active document: the destination, its look and how its pictures
// travel; the preview at the width the paste lands in, in a frame of its own that runs no
// script, or a long image's pages; what the destination changes and what its limits say;
// and what it ends in: Copy, which puts the copy on the clipboard and leaves the strip that
// tells what to do next, the long image saved into a folder, or the static-site post
// written. The paste-test kit is written from here too.
import { useEffect, useRef, useState } from "preact/hooks";
import { Modal, showOver } from "../components/dialog";
import { lookup, t } from "../i18n";
import { numeral } from "../i18n/plural";
import { errorText } from "../services/errors";
import { request } from "../services/request";
import { chooseFolder } from "../shell/file-dialogs";
import { notify, notifyError } from "../stores/notices";
import { direction } from "../typography/rules";
import { activeDocument } from "../stores/tabs";
import type { Check, Loss, PresetSummary } from "../services/replies";
import { LongFields, LongPages, LongSaved } from "./long-view";
import { SiteFields, SiteReport } from "./site-view";
import { copyable, PublishSession, type Strategy } from "./store";
import { showStrip } from "./strip";
import { checkText, levelText, lookText, lossText, strategyText } from "./words";

function Findings({ losses, preflight }: { losses: readonly Loss[]; preflight: readonly Check[] }) {
  return (
    <>
      {losses.length === 0 ? null : (
        <section class="kb-publish-losses" aria-labelledby="kb-publish-losses-title">
          <h3 id="kb-publish-losses-title">{t("ui.publishLosses")}</h3>
          <ul>
            {losses.map((loss, at) => (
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
      {preflight.length === 0 ? null : (
        <section class="kb-publish-checks" aria-labelledby="kb-publish-checks-title">
          <h3 id="kb-publish-checks-title">{t("ui.publishChecks")}</h3>
          <ul>
            {preflight.map((check, at) => (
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

/** The preview of the chosen destination: a long image's pages, else the page the paste makes. */
function Preview({ session, preset }: { session: PublishSession; preset: PresetSummary }) {
  const shown = session.preview.value;
  const drawn = session.pages.value;
  if (preset.output === "image") return drawn ? <LongPages drawn={drawn} /> : null;
  return shown ? (
    <iframe
      class="kb-publish-page"
      title={t("ui.publishPreview")}
      sandbox=""
      srcdoc={shown.html}
      data-preset={shown.preset}
      style={{ inlineSize: `${preset.width}px` }}
    />
  ) : null;
}

/** What the chosen destination ends in: Copy, saving the long image, or writing the post. */
function Finish({ session, preset, copy }: { session: PublishSession; preset: PresetSummary; copy(): void }) {
  if (preset.output === "image") {
    const save = async () => {
      const folder = await chooseFolder(t("ui.publishLongFolder"));
      if (folder !== null) await session.saveLong(folder);
    };
    return (
      <button
        type="button"
        class="kb-publish-save"
        disabled={session.saving.value || session.pages.value === null}
        onClick={() => void save().catch(notifyError)}
      >
        {t("ui.publishLongSave")}
      </button>
    );
  }
  if (preset.output === "files") {
    const site = session.site;
    return (
      <button
        type="button"
        class="kb-publish-write"
        disabled={site.writing.value || site.existing.value !== null || site.folder() === ""}
        onClick={() => void session.writePost(false).catch(notifyError)}
      >
        {t("ui.publishSiteWrite")}
      </button>
    );
  }
  return (
    <button type="button" class="kb-publish-copy" disabled={!copyable(preset) || session.copying.value} onClick={copy}>
      {t("ui.publishCopy")}
    </button>
  );
}

/** Writes the paste-test kit into a folder the writer picks, says so and shows it in the file manager. */
async function writeKit(session: PublishSession): Promise<void> {
  const folder = await chooseFolder(t("ui.publishTestKitFolder"));
  if (folder === null) return;
  const kit = await session.testKit(folder);
  notify("info", { kind: "text", key: "ui.publishTestKitSaved", params: { count: numeral(kit.files.length), folder: `\u2068${kit.folder}\u2069` } });
  await request("revealPath", { path: kit.folder });
}

export function PublishDialog(props: { session: PublishSession; close(): void }) {
  const { session } = props;
  const choice = session.choice.value;
  const preset = session.preset.value;
  const shown = session.preview.value;
  const failure = session.failure.value;
  const [kitBusy, setKitBusy] = useState(false);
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
  const kit = () => {
    setKitBusy(true);
    writeKit(session)
      .catch(notifyError)
      .finally(() => setKitBusy(false));
  };
  const image = preset?.output === "image";
  const findings = image ? session.pages.value && { losses: session.pages.value.losses, preflight: [] } : shown;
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
              {image ? <LongFields session={session} /> : null}
              {preset.output === "files" ? <SiteFields session={session} /> : null}
            </form>
          ) : (
            <p role="status">{t("ui.loading")}</p>
          )}
          {failure === null ? null : (
            <p class="kb-publish-failed" role="alert">
              {errorText(failure, lookup)}
            </p>
          )}
          {image && session.saved.value ? <LongSaved paths={session.saved.value} /> : null}
          {preset?.output === "files" ? <SiteReport session={session} /> : null}
          {findings ? <Findings losses={findings.losses} preflight={findings.preflight} /> : null}
        </div>
        {/* The page scrolls from the side its own lines start on. */}
        <div class="kb-publish-preview" dir={direction(session.lang)}>
          {preset ? <Preview session={session} preset={preset} /> : null}
        </div>
      </div>
      <div class="kb-dialog-choices">
        <button type="button" class="kb-publish-kit" disabled={kitBusy} onClick={kit}>
          {t("ui.publishTestKit")}
        </button>
        {preset ? <Finish session={session} preset={preset} copy={() => void copy().catch(notifyError)} /> : null}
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
