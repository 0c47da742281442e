// The navigation strip: a narrow strip at the text's side with a mark for each heading, at
// its place down the document and as long as its level is high, the heading the views show
// at their top marked. A mark's click brings its heading to the top of the view; pointing
// at it names the heading. It shows while the setting says so, beside or without the outline.
import { useRef } from "preact/hooks";
import { t } from "../i18n";
import { targetOf } from "../editor/targets";
import type * as docs from "../stores/documents";
import { settings } from "../stores/settings";
import type { Outline as OutlineReply } from "../services/replies";
import { useMarkedHeading } from "../shell/headings";
import "./strip.css";

export function NavigationStrip({ doc, outline }: { doc: docs.OpenDocument; outline: OutlineReply | null }) {
  const strip = useRef<HTMLElement>(null);
  const on = settings.value?.navigationStrip ?? true;
  const [marked, setMarked] = useMarkedHeading(doc, outline, strip, on);
  if (!on) return null;
  const length = Math.max(1, doc.queue?.text.length ?? 1);
  return (
    <nav class="kb-strip" aria-label={t("ui.navigationStrip")} ref={strip}>
      {(outline?.headings ?? []).map((heading, index) => (
        <button
          type="button"
          key={heading.from}
          class={`kb-strip-mark kb-strip-${Math.min(heading.level, 4)}`}
          style={{ insetBlockStart: `${(100 * heading.from) / length}%` }}
          title={heading.text}
          aria-label={heading.text}
          aria-current={index === marked ? "location" : undefined}
          // The press leaves the text's selection and focus alone; the click moves them.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => {
            setMarked(index);
            targetOf(doc.id)?.reveal(heading.from, "top");
          }}
        />
      ))}
    </nav>
  );
}
