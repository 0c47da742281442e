// The outline beside the document: its headings as the core reads them. A heading's click
// puts the caret at it, its line at the top of the view; the heading the view shows at its
// top is marked as the writer scrolls. The writer shows and hides the outline, and the
// choice is kept in the page's own storage.
import { signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { t } from "../i18n";
import { targetOf } from "../editor/targets";
import type { Outline as OutlineReply } from "../services/replies";
import type * as docs from "../stores/documents";
import { register } from "../shell/commands";
import { useMarkedHeading } from "../shell/headings";
import "./outline.css";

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
