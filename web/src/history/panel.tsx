// The history panel of the active document: its versions newest first, the chosen one's
// actions, and the version shown over the editor (its text, or its comparison with the
// current text block by block, each removed or changed block restorable on its own).
import { useEffect, useLayoutEffect, useState } from "preact/hooks";
import { shownDate } from "../appearance/dates";
import { t } from "../i18n";
import type { Block, Version } from "../services/replies";
import * as docs from "../stores/documents";
import { notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { ComparedBlock, MarkedText } from "./blocks";
import { closeOverlay, compare, forget, list, listed, nameRefusal, overlay, preview, rename, restore, restoreBlock } from "./store";
import "./history.css";

const CAUSES: Array<[prefix: string, key: string]> = [
  ["edit", "ui.causeEdit"],
  ["open", "ui.causeOpen"],
  ["external", "ui.causeExternal"],
  ["ai:", "ui.causeAi"],
  ["restore:", "ui.causeRestore"],
];

function causeText(cause: string): string {
  const found = CAUSES.find(([prefix]) => (prefix.endsWith(":") ? cause.startsWith(prefix) : cause === prefix));
  return found ? t(found[1]) : cause;
}

const when = shownDate;

function savedText(version: Version): string {
  const last = when(version.at);
  const first = when(version.firstAt);
  return first === last ? last : t("ui.historySaved", { first, last });
}

const versionTitle = (version: Version) => version.name ?? when(version.at);

const act = (run: () => Promise<void>) => () => void run().catch(notifyError);

function NameForm({ version }: { version: Version }) {
  const [name, setName] = useState(version.name ?? "");
  const id = `kb-history-name-${version.id}`;
  return (
    <form
      class="kb-history-name"
      onSubmit={(event) => {
        event.preventDefault();
        act(() => rename(version, name))();
      }}
    >
      <label for={id}>{t("ui.historyName")}</label>
      <input id={id} type="text" dir="auto" value={name} onInput={(event) => setName(event.currentTarget.value)} />
      <button type="submit">{t("ui.rename")}</button>
      {nameRefusal.value ? <p role="alert">{t(nameRefusal.value)}</p> : null}
    </form>
  );
}

function VersionItem({ doc, version }: { doc: docs.OpenDocument; version: Version }) {
  const chosen = overlay.value?.version.id === version.id;
  return (
    <li class={chosen ? "kb-history-chosen" : undefined}>
      <button type="button" class="kb-history-version" aria-pressed={chosen} onClick={act(() => preview(version))}>
        <span class="kb-history-title">{versionTitle(version)}</span>
        <span class="kb-history-meta">
          {version.name === null && version.firstAt === version.at ? causeText(version.cause) : `${causeText(version.cause)} · ${savedText(version)}`}
        </span>
        <span class="kb-history-meta">{t("ui.historyCounts", { added: String(version.added), removed: String(version.removed) })}</span>
      </button>
      {chosen ? (
        <div class="kb-history-actions">
          <button type="button" onClick={act(() => compare(doc, version))}>
            {t("ui.historyCompare")}
          </button>
          <button type="button" disabled={doc.info.value.paged} onClick={act(() => restore(doc, version))}>
            {t("ui.historyRestore")}
          </button>
          <NameForm version={version} key={version.id} />
        </div>
      ) : null}
    </li>
  );
}

export function Panel() {
  const doc = tabs.activeDocument();
  const saved = doc?.info.value.savedRevision;
  const hasFile = (doc?.info.value.path ?? null) !== null;
  useEffect(() => {
    if (doc && hasFile) void list(doc).catch(notifyError);
  }, [doc, saved, hasFile]);
  useEffect(() => closeOverlay, []);
  if (!doc || !hasFile) return <p class="kb-history-note">{t("ui.historyUnsaved")}</p>;
  const versions = listed.value?.id === doc.id ? listed.value.versions : null;
  return (
    <div class="kb-history">
      {versions === null ? <p aria-busy="true">{t("ui.loading")}</p> : null}
      {versions?.length === 0 ? <p class="kb-history-note">{t("ui.historyEmpty")}</p> : null}
      <ol class="kb-history-list">
        {(versions ?? []).map((version) => (
          <VersionItem doc={doc} version={version} key={version.id} />
        ))}
      </ol>
      {versions?.length ? (
        <button type="button" class="kb-history-forget" onClick={act(() => forget(doc))}>
          {t("ui.historyForget")}
        </button>
      ) : null}
      <Overlay doc={doc} />
    </div>
  );
}

// The editor area's box, which the version shown over it covers: measured as it shows and
// whenever the window's size changes.
function useEditorBox(shown: unknown): DOMRect | null {
  const [box, setBox] = useState<DOMRect | null>(null);
  useLayoutEffect(() => {
    const measure = () => setBox(document.getElementById("kb-editor")?.getBoundingClientRect() ?? null);
    measure();
    addEventListener("resize", measure);
    return () => removeEventListener("resize", measure);
  }, [shown]);
  return box;
}

// A block's text with the stretches the current text no longer has marked; an unchanged
// block's text is the version's at its range.
function BlockText({ block, version }: { block: Block; version: string }) {
  if (block.status === "same" && block.text === "" && block.oldRange) return <MarkedText text={version.slice(...block.oldRange)} />;
  return <MarkedText text={block.text} marks={block.removedChars} />;
}

function Overlay({ doc }: { doc: docs.OpenDocument }) {
  const shown = overlay.value;
  const box = useEditorBox(shown);
  if (!shown || !box) return null;
  const { version } = shown;
  const style = { top: `${box.top}px`, left: `${box.left}px`, width: `${box.width}px`, height: `${box.height}px` };
  return (
    <section class="kb-history-overlay" style={style} aria-labelledby="kb-history-overlay-title">
      <header class="kb-history-overlay-head">
        <h3 id="kb-history-overlay-title">
          {versionTitle(version)} · {causeText(version.cause)}
        </h3>
        {shown.kind === "preview" ? (
          <button type="button" onClick={act(() => compare(doc, version))}>
            {t("ui.historyCompare")}
          </button>
        ) : null}
        <button type="button" disabled={doc.info.value.paged} onClick={act(() => restore(doc, version))}>
          {t("ui.historyRestore")}
        </button>
        <button type="button" onClick={closeOverlay}>
          {t("ui.historyBack")}
        </button>
      </header>
      {shown.kind === "preview" ? (
        <pre class="kb-history-text" dir="auto" tabIndex={0}>
          {shown.text}
        </pre>
      ) : (
        <div class="kb-history-blocks">
          <p role="status">
            {t("ui.historySummary", {
              changed: String(shown.comparison.summary.changed),
              removed: String(shown.comparison.summary.removed),
              added: String(shown.comparison.summary.added),
            })}
          </p>
          {shown.comparison.blocks.map((block, index) => (
            <ComparedBlock
              status={block.status}
              key={index}
              action={
                block.status === "removed" || block.status === "changed" ? (
                  <button type="button" disabled={doc.info.value.paged} onClick={act(() => restoreBlock(doc, version, block))}>
                    {t("ui.historyRestoreBlock")}
                  </button>
                ) : null
              }
            >
              <BlockText block={block} version={shown.text} />
            </ComparedBlock>
          ))}
        </div>
      )}
    </section>
  );
}
