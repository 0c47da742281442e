// The outline panel: the document's headings as the core reads them, asked for behind the
// document's edits with the revision they produced. While the writer types, the revision
// moves with every answered edit: the headings are asked for once it has stayed put for a
// moment, so that typing does not have the core read the whole text at every key.
import { computed, effect } from "@preact/signals";
import { useEffect, useState } from "preact/hooks";
import { t } from "../i18n";
import type { Outline as OutlineReply } from "../services/replies";
import * as docs from "../stores/documents";

/** How long the revision stays put before the headings are asked for again. */
const SETTLE_MS = 400;

export function Outline({ doc }: { doc: docs.OpenDocument }) {
  const [outline, setOutline] = useState<OutlineReply | null>(null);
  useEffect(() => {
    let current = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let first = true;
    const ask = () =>
      docs.outline(doc).then(
        (reply) => current && setOutline(reply),
        () => current && setOutline(null),
      );
    // The revision alone: the rest of the info changes with it or says nothing of headings.
    const revision = computed(() => doc.info.value.revision);
    const stop = effect(() => {
      void revision.value;
      clearTimeout(timer);
      // A document just shown gets its headings at once.
      timer = setTimeout(ask, first ? 0 : SETTLE_MS);
      first = false;
    });
    return () => {
      current = false;
      clearTimeout(timer);
      stop();
    };
  }, [doc]);
  return (
    <nav class="kb-outline" aria-label={t("ui.outline")}>
      <ol>
        {(outline?.headings ?? []).map((heading) => (
          <li key={heading.from} class={`kb-outline-${heading.level}`}>
            {heading.text}
          </li>
        ))}
      </ol>
    </nav>
  );
}
