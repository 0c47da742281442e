// The editor area of the active tab: the writing view, the source view, or both side by
// side, each a view of the document road and each a lazy chunk, and beside them what the
// features draw there.
import type { ChangeSet } from "@codemirror/state";
import { effect, signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { catalogue, t } from "../i18n";
import type { EditorPlugins, MountedEditor } from "../editor/plugins";
import type { EditQueue } from "../editor/queue";
import type { WritingOptions } from "../editor/rich/view";
import * as docs from "../stores/documents";
import { openLink } from "../stores/links";
import { settings } from "../stores/settings";
import * as tabs from "../stores/tabs";
import { dragWidth } from "./drag";
import { bars, besides, editorPlugins } from "./feature";
import { useHeadings } from "./headings";

interface MountedView {
  apply(change: ChangeSet, fromHistory?: boolean): void;
  /** Resolves once the view holds the whole text (a long one may show its beginning first). */
  readonly whole?: Promise<void>;
  destroy(): void;
  /** The view as the features' `mounted` hooks take it. */
  readonly editor: MountedEditor;
}

type Mount = (
  parent: HTMLElement,
  doc: docs.OpenDocument,
  text: string,
  readOnly: boolean,
  /** The view's own changes and undo keys, for the document. */
  edits: Edits,
  /** Aborted once the view is no longer wanted. */
  signal: AbortSignal,
  /** What the features add to the view. */
  features: readonly EditorPlugins[],
) => Promise<MountedView>;

/** What a view hands the document: its own changes, and the writer's undo and redo. */
type Edits = Pick<WritingOptions, "onChange" | "onUndo">;

const mountSource: Mount = async (parent, doc, text, readOnly, edits, _signal, features) => {
  const { SourceView } = await import("../editor/source");
  const extensions = features.map((feature) => feature.source?.(doc) ?? []);
  const view = new SourceView(parent, { text, readOnly, wrap: settings.value?.sourceWrap ?? true, ...edits, extensions });
  // A paged document's view holds the window of text at its tab's offset.
  const offset = doc.info.value.paged ? (tabs.activeTab()?.location.offset ?? 0) : 0;
  return Object.assign(view, { editor: { kind: "source", view, offset } as const });
};

const mountWriting: Mount = async (parent, doc, text, readOnly, edits, signal, features) => {
  const { WritingView } = await import("../editor/rich/view");
  const parts = features.map((feature) => feature.writing?.(doc) ?? {});
  const language = doc.info.value.language ?? catalogue.value.language;
  const view = await WritingView.create(parent, {
    text,
    readOnly,
    label: t("ui.modeWriting"),
    ...edits,
    keys: parts.flatMap((part) => part.keys ?? []),
    plugins: parts.flatMap((part) => part.plugins ?? []),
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
      source: t("ui.modeSource"),
      code: { language: t("ui.codeLanguage"), plain: t("ui.codePlain") },
      loading: t("ui.loading"),
    },
    openLink: (url) => void openLink(url),
    language,
    spacing: settings.value?.spacing,
    typeChoices: settings.value ? { hyphenate: settings.value.hyphenate, invertedMarks: settings.value.invertedMarks } : undefined,
    vertical: verticalChosen(language),
    signal,
  });
  // The lines run as the export was last set for the document's language.
  const unfollow = effect(() => view.setVertical(verticalChosen(language)));
  const destroy = view.destroy.bind(view);
  return Object.assign(view, { editor: { kind: "writing", view } as const, destroy: () => (unfollow(), destroy()) });
};

// Gives `doc` its undo history, unless a view of it made one already.
async function withHistory(doc: docs.OpenDocument, queue: EditQueue): Promise<void> {
  const { UndoHistory } = await import("../editor/undo");
  // The text now: the store takes every change from here on into the history.
  doc.history ??= new UndoHistory(queue.text);
}

// Whether the export of a document in `language` was last set in vertical lines.
const verticalChosen = (language: string) => settings.value?.exportVertical[language] ?? false;

// Mounts a view of `doc` into the returned element while `on`.
function useView(doc: docs.OpenDocument | undefined, on: boolean, readOnly: boolean, mount: Mount) {
  const host = useRef<HTMLDivElement>(null);
  const ready = doc?.load.value === "ready";
  useEffect(() => {
    const queue = doc?.queue;
    const parent = host.current;
    if (!doc || !queue || !parent || !on) return;
    let view: MountedView | null = null;
    let unhooks: Array<() => void> = [];
    let gone = false;
    const building = new AbortController();
    // The changes made elsewhere while the view is built, for it to take once it is.
    const waiting: Array<[ChangeSet, boolean | undefined]> = [];
    const link: docs.DocumentView = {
      apply: (change, fromHistory) => {
        if (view) view.apply(change, fromHistory);
        else waiting.push([change, fromHistory]);
      },
    };
    doc.views.add(link);
    // A long text takes a while to build: the place says so meanwhile.
    parent.setAttribute("aria-busy", "true");
    parent.dataset["loading"] = t("ui.loading");
    // The text now: the changes from here on reach the view through `waiting`.
    const text = queue.text.toString();
    const edits: Edits = {
      onChange: (change, made) => docs.edit(doc, change, link, made),
      onUndo: (again) => (again ? docs.redo(doc) : docs.undo(doc)),
    };
    void Promise.all([editorPlugins(), withHistory(doc, queue)])
      .then(async ([features]) => {
        building.signal.throwIfAborted();
        return { features, made: await mount(parent, doc, text, readOnly, edits, building.signal, features) };
      })
      .then(
        ({ made, features }) => {
          if (gone) return made.destroy();
          view = made;
          // The place is busy until the whole text is in; a view no longer wanted stops.
          void (made.whole ?? Promise.resolve()).then(
            () => gone || parent.removeAttribute("aria-busy"),
            (error: unknown) => {
              if (!gone) throw error;
            },
          );
          for (const [change, fromHistory] of waiting.splice(0)) made.apply(change, fromHistory);
          unhooks = features.flatMap((feature) => feature.mounted?.(made.editor, doc) ?? []);
          if (!shown.has(doc)) {
            shown.add(doc);
            if (text === "" && focusFree()) made.editor.view.view.focus();
          }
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
      for (const unhook of unhooks.splice(0)) unhook();
      doc.views.delete(link);
      view?.destroy();
    };
  }, [doc, ready, on, readOnly]);
  return host;
}

// The documents a view was shown for. Only the first view of a new, empty document takes
// the focus: a view switched to later, or one of a text (which the outline, a search hit or
// a restored place may be moving to as it is built), leaves the caret and the scrolling to
// what showed it.
const shown = new WeakSet<docs.OpenDocument>();

// Whether a view just shown may take the focus, so that the writer's first keys reach its
// text: not while they are in a view of the document already (the other side of split
// view), nor in a dialog or a menu.
function focusFree(): boolean {
  const at = document.activeElement;
  if (!at || at === document.body || !at.isConnected) return true;
  return at.closest(".kb-editor, [role=dialog], [role=alertdialog], [role=menu]") === null;
}

const SPLIT_KEPT = "kimbet.split";
/** How much of split view the writing side takes, in percent, within these bounds. */
const SPLIT = { least: 20, most: 80 };

function keptShare(): number {
  try {
    const kept = Number(localStorage.getItem(SPLIT_KEPT));
    return kept >= SPLIT.least && kept <= SPLIT.most ? kept : 50;
  } catch {
    return 50;
  }
}

const splitShare = signal(keptShare());

// The handle between split view's sides: dragged, it shares the width anew, kept for next time.
function Divider() {
  return (
    <div
      class="kb-split-divider"
      role="separator"
      aria-orientation="vertical"
      onPointerDown={(event) => {
        const editor = event.currentTarget.parentElement!.getBoundingClientRect().width;
        const share = (width: number) => (100 * width) / editor;
        dragWidth(event, {
          from: (splitShare.value * editor) / 100,
          least: (SPLIT.least * editor) / 100,
          most: (SPLIT.most * editor) / 100,
          growsForward: true,
          moving: (width) => (splitShare.value = share(width)),
          done: (width) => {
            splitShare.value = share(width);
            try {
              localStorage.setItem(SPLIT_KEPT, String(splitShare.value));
            } catch {
              // A page without storage forgets the place at its end.
            }
          },
        });
      }}
    />
  );
}

// What the features draw beside the document's text, its headings asked for once for all.
function Beside({ doc }: { doc: docs.OpenDocument }) {
  const outline = useHeadings(doc);
  return (
    <>
      {besides().map((Part, at) => (
        <Part doc={doc} outline={outline} key={at} />
      ))}
    </>
  );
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
            <div class="kb-writing" ref={writing} style={mode === "split" && !paged ? { flex: `0 0 ${splitShare.value}%` } : undefined} />
            {mode === "split" && !paged ? <Divider /> : null}
            <div class="kb-source" ref={source} />
            {doc && doc.load.value === "ready" ? <Beside doc={doc} /> : null}
          </>
        )}
      </div>
    </div>
  );
}
