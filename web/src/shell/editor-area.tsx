// The editor area of the active tab: the source view, the writing view (a lazy chunk) or
// both side by side, each a view of the document road.
import { useEffect, useRef } from "preact/hooks";
import { t } from "../i18n";
import type { SourceView } from "../editor/source";
import * as docs from "../stores/documents";
import { settings } from "../stores/settings";
import * as tabs from "../stores/tabs";

function useSourceView(doc: docs.OpenDocument | undefined, readOnly: boolean) {
  const host = useRef<HTMLDivElement>(null);
  const ready = doc?.load.value === "ready";
  useEffect(() => {
    const queue = doc?.queue;
    if (!doc || !queue || !host.current) return;
    const parent = host.current;
    let view: SourceView | null = null;
    let gone = false;
    const link: docs.DocumentView = { apply: (change) => view?.apply(change) };
    // CodeMirror is a chunk of its own, loaded with the first document shown.
    void import("../editor/source").then(({ SourceView }) => {
      if (gone) return;
      view = new SourceView(parent, {
        text: queue.text.toString(),
        readOnly,
        wrap: settings.value?.sourceWrap ?? true,
        onChange: (change) => docs.edit(doc, change, link),
      });
      doc.views.add(link);
    });
    return () => {
      gone = true;
      doc.views.delete(link);
      view?.destroy();
    };
  }, [doc, ready, readOnly]);
  return host;
}

function Loading({ doc }: { doc: docs.OpenDocument }) {
  return (
    <pre class="kb-preview" aria-busy="true" aria-label={t("ui.loading")}>
      {doc.preview.value}
    </pre>
  );
}

export function EditorArea() {
  const tab = tabs.activeTab();
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  const source = useSourceView(doc, tab?.readOnly ?? false);
  const loading = doc && doc.load.value === "loading";
  return (
    <div id="kb-editor" class={`kb-editor kb-mode-${tab?.mode ?? "none"}`} role="tabpanel" aria-labelledby={tab ? `tab-${tab.key}` : undefined}>
      {loading ? <Loading doc={doc} /> : <div class="kb-source" ref={source} />}
    </div>
  );
}
