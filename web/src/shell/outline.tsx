// The outline panel: the document's headings as the core reads them, asked for behind the
// document's edits with the revision they produced. While the writer types, the revision
// moves with every answered edit: the headings are asked for once it has stayed put for a
// moment, so that typing does not have the core read the whole text at every key. A
// heading's click puts the caret at it, its line at the top of the view; the heading the
// view shows at its top is marked as the writer scrolls. The writer shows and hides the
// panel, and the choice is kept in the page's own storage.
import { computed, effect, signal } from "@preact/signals";
import type { RefObject } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { t } from "../i18n";
import { targetOf } from "../editor/targets";
import type { Outline as OutlineReply } from "../services/replies";
import * as docs from "../stores/documents";
import { register } from "./commands";
import "./outline.css";

/** How long the revision stays put before the headings are asked for again. */
const SETTLE_MS = 400;
const KEPT = "kimbet.outline";

function kept(): boolean {
  try {
    return localStorage.getItem(KEPT) !== "hidden";
  } catch {
    return true;
  }
}

/** Whether the outline shows beside the document. */
export const outlineShown = signal(kept());

export function toggleOutline(): void {
  outlineShown.value = !outlineShown.value;
  try {
    localStorage.setItem(KEPT, outlineShown.value ? "shown" : "hidden");
  } catch {
    // A page without storage forgets the choice at its end.
  }
}

export function startOutline(): void {
  register({ id: "view.outline", titleKey: "ui.outline", binding: "mod+alt+o", run: toggleOutline });
}

/** The index of the last heading that starts at or before `offset`; -1 before the first. */
export function headingAt(headings: ReadonlyArray<{ from: number }>, offset: number): number {
  let found = -1;
  for (const [index, heading] of headings.entries()) {
    if (heading.from > offset) break;
    found = index;
  }
  return found;
}

/** The headings of `doc`, asked for again as its revision settles. */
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

export function Outline({ doc, outline }: { doc: docs.OpenDocument; outline: OutlineReply | null }) {
  const nav = useRef<HTMLElement>(null);
  const [marked, setMarked] = useMarkedHeading(doc, outline, nav, outlineShown.value);
  const headings = outline?.headings ?? [];
  // The marked heading stays in sight in a long outline.
  useEffect(() => {
    nav.current?.querySelector("[aria-current=location]")?.scrollIntoView({ block: "nearest" });
  }, [marked]);
  if (!outlineShown.value) return null;
  return (
    <nav class="kb-outline" aria-label={t("ui.outline")} ref={nav}>
      {outline && headings.length === 0 ? <p class="kb-outline-empty">{t("ui.outlineEmpty")}</p> : null}
      <ol>
        {headings.map((heading, index) => (
          <li key={heading.from} class={`kb-outline-${heading.level}`}>
            <button
              type="button"
              aria-current={index === marked ? "location" : undefined}
              onClick={() => {
                setMarked(index);
                targetOf(doc.id)?.reveal(heading.from, "top");
              }}
            >
              {heading.text}
            </button>
          </li>
        ))}
      </ol>
    </nav>
  );
}
