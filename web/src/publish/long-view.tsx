// The long image in the publish dialog: its choices among the publish form's fields, the
// pages drawn for them at the size they show on a phone, and the files a save wrote.
import { t } from "../i18n";
import { numeral } from "../i18n/plural";
import type { LongOptions } from "../services/requests.gen";
import { BREAKS, RATIOS, SCALES, typedWatermark, WIDTHS } from "./long";
import type { LongImage } from "../services/replies";
import { PathList, Pick } from "./fields";
import type { PublishSession } from "./store";

const BREAK_KEYS: Readonly<Record<LongOptions["breaks"], string>> = { headings: "ui.publishLongBreaksHeadings", auto: "ui.publishLongBreaksAuto" };

// A shape is its width to height, written the same in every language but one page of the whole.
const ratioText = (ratio: LongOptions["ratio"]) => (ratio === "whole" ? t("ui.publishLongWhole") : ratio);

/** The long image's fields, for the publish form's grid; each change draws the pages again. */
export function LongFields({ session }: { session: PublishSession }) {
  const long = session.long.value;
  const busy = session.saving.value;
  return (
    <>
      <Pick
        id="kb-publish-ratio"
        labelKey="ui.publishLongRatio"
        value={long.ratio}
        values={RATIOS}
        text={ratioText}
        disabled={busy}
        set={(ratio) => session.chooseLong({ ratio })}
      />
      <Pick
        id="kb-publish-width"
        labelKey="ui.publishLongWidth"
        value={long.width}
        values={WIDTHS}
        text={numeral}
        disabled={busy}
        set={(width) => session.chooseLong({ width })}
      />
      <Pick
        id="kb-publish-scale"
        labelKey="ui.publishLongScale"
        value={long.scale}
        values={SCALES}
        text={numeral}
        disabled={busy}
        set={(scale) => session.chooseLong({ scale })}
      />
      <Pick
        id="kb-publish-breaks"
        labelKey="ui.publishLongBreaks"
        value={long.breaks}
        values={BREAKS}
        text={(breaks) => t(BREAK_KEYS[breaks])}
        disabled={busy}
        set={(breaks) => session.chooseLong({ breaks })}
      />
      <label for="kb-publish-watermark">{t("ui.publishLongWatermark")}</label>
      <input
        id="kb-publish-watermark"
        type="text"
        dir="auto"
        value={long.watermark}
        disabled={busy}
        onInput={(event) => {
          // Kept to what the page can show while typed; the ends are trimmed when it is sent.
          const typed = typedWatermark(event.currentTarget.value);
          event.currentTarget.value = typed;
          session.chooseLong({ watermark: typed });
        }}
      />
      <label for="kb-publish-numbers">{t("ui.publishLongPageNumbers")}</label>
      <input
        id="kb-publish-numbers"
        type="checkbox"
        checked={long.pageNumbers}
        disabled={busy}
        onChange={(event) => session.chooseLong({ pageNumbers: event.currentTarget.checked })}
      />
    </>
  );
}

/** The pages one under another, each at its width in points so that it looks as on a phone. */
export function LongPages({ drawn }: { drawn: LongImage & { scale: number } }) {
  const count = numeral(drawn.pages.length);
  return (
    <ol class="kb-publish-pages">
      {drawn.pages.map((page, at) => (
        <li key={at}>
          <img
            src={`data:image/png;base64,${page.png}`}
            alt={t("ui.publishLongPage", { number: numeral(at + 1), count })}
            width={page.width / drawn.scale}
            height={page.height / drawn.scale}
          />
        </li>
      ))}
    </ol>
  );
}

/** The page files a save wrote, in page order. */
export function LongSaved({ paths }: { paths: readonly string[] }) {
  return (
    <section class="kb-publish-saved" aria-labelledby="kb-publish-saved-title" role="status">
      <h3 id="kb-publish-saved-title">{t("ui.publishLongSaved")}</h3>
      <PathList paths={paths} />
    </section>
  );
}
