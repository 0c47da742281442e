// The strip a copy leaves among the window's notices: that the copy is on the clipboard
// and, for a destination that takes its pictures one by one, what to do next and a button
// for each picture in its step's order, marked once it was copied.
import { t } from "../i18n";
import { numeral } from "../i18n/plural";
import { notifyError } from "../stores/notices";
import { closeStrip, copyPicture, strip } from "./strip";

export function PublishStrip() {
  const shown = strip.value;
  if (!shown) return null;
  const steps = shown.steps;
  return (
    <div class="kb-notice kb-publish-strip" role="status">
      <span>{t(steps.length === 0 ? "ui.publishCopied" : "ui.publishCopiedSteps")}</span>
      {steps.length === 0 ? null : (
        <ol class="kb-publish-steps">
          {steps.map((image) => {
            const step = image.step as number;
            const copied = shown.copied.has(step);
            return (
              <li key={step}>
                <button
                  type="button"
                  class={copied ? "kb-publish-step kb-publish-step-copied" : "kb-publish-step"}
                  data-step={step}
                  title={image.alt || image.src}
                  onClick={() => void copyPicture(image).catch(notifyError)}
                >
                  {t(copied ? "ui.publishPictureCopied" : "ui.publishPicture", { number: numeral(step) })}
                </button>
              </li>
            );
          })}
        </ol>
      )}
      <button type="button" class="kb-publish-strip-close" aria-label={t("ui.dismiss")} onClick={closeStrip}>
        ×
      </button>
    </div>
  );
}
