// The outline panel: the document's headings as the core reads them, asked for behind the
// document's edits with the revision they produced.
import { useEffect, useState } from "preact/hooks";
import { t } from "../i18n";
import type { Outline as OutlineReply } from "../services/replies";
import * as docs from "../stores/documents";

export function Outline({ doc }: { doc: docs.OpenDocument }) {
  const [outline, setOutline] = useState<OutlineReply | null>(null);
  const revision = doc.info.value.revision;
  useEffect(() => {
    let current = true;
    docs.outline(doc).then(
      (reply) => current && setOutline(reply),
      () => current && setOutline(null),
    );
    return () => {
      current = false;
    };
  }, [doc, revision]);
  return (
    <nav class="kb-outline" aria-label={t("ui.outline")}>
      <ol>
        {(outline?.headings ?? []).map((heading) => (
          <li key={heading.from} class={`kb-outline-${heading.level}`}>{heading.text}</li>
        ))}
      </ol>
    </nav>
  );
}
