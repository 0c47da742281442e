// The editor area of the active tab: the writing view, the source view, or both side by
// side, each a view of the document road and each a lazy chunk; the outline beside them.
import type { ChangeSet } from "@codemirror/state";
import { useEffect, useRef } from "preact/hooks";
import { catalogue, lookup, t } from "../i18n";
import { openImage } from "../images/host";
import { pictureInput } from "../images/input";
import { showAuthorship } from "../authorship/show";
import { attach, detach, focused, sourceTarget, writingTarget, type FindTarget } from "../search/targets";
import { errorText } from "../services/errors";
import type { Span } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { watchImage } from "../stores/images";
import { openLink } from "../stores/links";
import { settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { bars } from "./feature";
import { Outline } from "./outline";

interface MountedView {
  apply(change: ChangeSet, undoable?: boolean): void;
  /** Marks the assistant's spans. */
  drawAuthorship(spans: readonly Span[]): void;
  destroy(): void;
  /** What find and replace and search hits reach the view through. */
  readonly target: FindTarget;
}

type Mount = (
  parent: HTMLElement,
  doc: docs.OpenDocument,
  text: string,
  readOnly: boolean,
  onChange: (change: ChangeSet) => void,
  /** Aborted once the view is no longer wanted. */
  signal: AbortSignal,
) => Promise<MountedView>;

const mountSource: Mount = async (parent, doc, text, readOnly, onChange) => {
  const { SourceView } = await import("../editor/source");
  const view = new SourceView(parent, { text, readOnly, wrap: settings.value?.sourceWrap ?? true, onChange, pictures: pictureInput(doc.id) });
  // A paged document's view holds the window of text at its tab's offset.
  const offset = doc.info.value.paged ? (tabs.activeTab()?.location.offset ?? 0) : 0;
  return Object.assign(view, { target: sourceTarget(view.view, offset) });
};

const mountWriting: Mount = async (parent, doc, text, readOnly, onChange, signal) => {
  const { WritingView } = await import("../editor/rich/view");
  const view = await WritingView.create(parent, {
    text,
    readOnly,
    label: t("ui.modeWriting"),
    onChange,
    pictures: {
      watch: (src, show) => watchImage(doc.id, src, show),
      errorText: (error) => errorText(error, lookup),
      open: (src, relink) => openImage(doc.id, src, relink),
    },
    input: pictureInput(doc.id),
    texts: {
      address: t("ui.linkAddress"),
      open: t("ui.linkOpen"),
      alerts: {
        note: t("ui.alertNote"),
        tip: t("ui.alertTip"),
        important: t("ui.alertImportant"),
        warning: t("ui.alertWarning"),
        caution: t("ui.alertCaution"),
      },
      toc: t("ui.tableOfContents"),
      task: t("ui.taskDone"),
    },
    openLink: (url) => void openLink(url),
    language: doc.info.value.language ?? catalogue.value.language,
    spacing: settings.value?.spacing,
    signal,
  });
  return Object.assign(view, {
    target: writingTarget(
      view.view,
      (offset) => view.positionOf(offset),
      (from, to) => view.sourceRange(from, to),
    ),
  });
};

// Mounts a view of `doc` into the returned element while `on`.
function useView(doc: docs.OpenDocument | undefined, on: boolean, readOnly: boolean, mount: Mount) {
  const host = useRef<HTMLDivElement>(null);
  const ready = doc?.load.value === "ready";
  useEffect(() => {
    const queue = doc?.queue;
    const parent = host.current;
    if (!doc || !queue || !parent || !on) return;
    let view: MountedView | null = null;
    let stopMarks: (() => void) | null = null;
    let gone = false;
    const building = new AbortController();
    // The changes made elsewhere while the view is built, for it to take once it is.
    const waiting: Array<[ChangeSet, boolean | undefined]> = [];
    const link: docs.DocumentView = {
      apply: (change, undoable) => {
        if (view) view.apply(change, undoable);
        else waiting.push([change, undoable]);
      },
    };
    doc.views.add(link);
    const turned = () => view && focused(doc.id, view.target);
    // A long text takes a while to build: the place says so meanwhile.
    parent.setAttribute("aria-busy", "true");
    parent.dataset["loading"] = t("ui.loading");
    void mount(parent, doc, queue.text.toString(), readOnly, (change) => docs.edit(doc, change, link), building.signal).then(
      (made) => {
        if (gone) return made.destroy();
        parent.removeAttribute("aria-busy");
        view = made;
        for (const [change, undoable] of waiting.splice(0)) made.apply(change, undoable);
        stopMarks = showAuthorship(doc, (spans) => made.drawAuthorship(spans));
        attach(doc.id, made.target);
        parent.addEventListener("focusin", turned);
      },
      (error: unknown) => {
        // A view no longer wanted stops being built; any other failure is no less a failure.
        if (!gone) throw error;
      },
    );
    return () => {
      gone = true;
      building.abort();
      parent.removeAttribute("aria-busy");
      stopMarks?.();
      doc.views.delete(link);
      parent.removeEventListener("focusin", turned);
      if (view) detach(doc.id, view.target);
      view?.destroy();
    };
  }, [doc, ready, on, readOnly]);
  return host;
}

export function EditorArea() {
  const tab = tabs.activeTab();
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  const mode = tab?.mode ?? "source";
  // A paged document (over 32 MiB) has no writing view.
  const paged = doc?.paged.value ?? false;
  const readOnly = tab?.readOnly ?? false;
  const writing = useView(doc, !paged && mode !== "source", readOnly, mountWriting);
  const source = useView(doc, paged || mode !== "writing", readOnly, mountSource);
  const loading = doc?.load.value === "loading";
  return (
    <div class="kb-editor-column">
      {doc && doc.load.value === "ready" ? bars().map((Bar, at) => <Bar doc={doc} key={at} />) : null}
      <div id="kb-editor" class={`kb-editor kb-mode-${paged ? "source" : mode}`} role="main" aria-labelledby={tab ? `tab-${tab.key}` : undefined}>
        {loading ? (
          <pre class="kb-preview" aria-busy="true" aria-label={t("ui.loading")}>
            {doc?.preview.value}
          </pre>
        ) : (
          <>
            <div class="kb-writing" ref={writing} />
            <div class="kb-source" ref={source} />
            {doc && doc.load.value === "ready" ? <Outline doc={doc} /> : null}
          </>
        )}
      </div>
    </div>
  );
}
