// The status bar under the document: its words, lines and reading time, its encoding and
// line ends, whether it is saved and the state of its file. Its pieces keep their places; a
// piece with nothing true to say stays empty: the reading time of an empty text, the saved
// state of a document never saved and unchanged.
import { t } from "../i18n";
import { plural } from "../i18n/plural";
import type { DocumentInfo } from "../services/replies";
import * as docs from "../stores/documents";
import * as tabs from "../stores/tabs";
import "./status.css";

function fileState(doc: docs.OpenDocument): string | null {
  const state = doc.status.value?.state;
  if (state === "changed") return t("ui.statusChanged");
  if (state === "missing") return t("ui.statusMissing");
  if (state === "readonly") return t("ui.readOnly");
  return null;
}

/** The saved state of a document as the status bar tells it; empty when it has none to tell. */
function savedState(info: Pick<DocumentInfo, "path" | "dirty">): string {
  if (info.dirty) return t("ui.unsaved");
  return info.path === null ? "" : t("ui.saved");
}

export function StatusBar() {
  const tab = tabs.activeTab();
  const doc = tab?.documentId ? docs.get(tab.documentId) : undefined;
  if (!doc) return <div class="kb-status" role="status" />;
  const info = doc.info.value;
  const state = fileState(doc);
  return (
    <div class="kb-status" role="status">
      <span>{plural("ui.words", info.words)}</span>
      <span>{plural("ui.lines", info.lines)}</span>
      <span>{info.readingMinutes > 0 ? plural("ui.readingMinutes", info.readingMinutes) : ""}</span>
      <span>{info.encoding}</span>
      <span>{info.eol}</span>
      <span>{savedState(info)}</span>
      {state ? <span class="kb-file-state">{state}</span> : null}
    </div>
  );
}
