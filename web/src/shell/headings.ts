// The document's headings for what the features draw beside its text: asked for behind the
// document's edits with the revision they produced, once for all of them. While the writer
// types, the revision moves with every answered edit: the headings are asked for once it has
// stayed put for a moment, so that typing does not have the core read the whole text at
// every key. The heading the views show at their top is followed as the writer scrolls.
import { computed, effect } from "@preact/signals";
import type { RefObject } from "preact";
import { useEffect, useState } from "preact/hooks";
import { targetOf } from "../editor/targets";
import type { Outline as OutlineReply } from "../services/replies";
import * as docs from "../stores/documents";

/** How long the revision stays put before the headings are asked for again. */
const SETTLE_MS = 400;

/** The index of the last heading that starts at or before `offset`; -1 before the first. */
export function headingAt(headings: ReadonlyArray<{ from: number }>, offset: number): number {
  let found = -1;
  for (const [index, heading] of headings.entries()) {
    if (heading.from > offset) break;
    found = index;
  }
  return found;
}

/** The headings of `doc`, asked for again as its revision settles; null until answered or when refused. */
export function useHeadings(doc: docs.OpenDocument): OutlineReply | null {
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
  return outline;
}

/**
 * The index of the heading the views show at their top, followed as they scroll, for a part
 * of the editor area in `place`; -1 before the first heading.
 */
export function useMarkedHeading(doc: docs.OpenDocument, outline: OutlineReply | null, place: RefObject<HTMLElement | null>, shown: boolean) {
  const [marked, setMarked] = useState(-1);
  const headings = outline?.headings ?? [];
  // Follows the views' scrolling (a scroll reaches the editor only as it is caught on its way down).
  useEffect(() => {
    const editor = place.current?.parentElement;
    if (!editor) return;
    let frame = 0;
    const follow = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        const target = targetOf(doc.id);
        if (target) setMarked(headingAt(headings, target.topOffset()));
      });
    };
    follow();
    editor.addEventListener("scroll", follow, true);
    return () => {
      cancelAnimationFrame(frame);
      editor.removeEventListener("scroll", follow, true);
    };
  }, [doc, outline, shown]);
  return [marked, setMarked] as const;
}
