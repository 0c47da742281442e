// The toggles of a search's options: case, whole words, regular expression.
import type { Signal } from "@preact/signals";
import { t } from "../i18n";
import type { Query } from "../services/requests.gen";

export type SearchOptions = Pick<Query, "regex" | "caseSensitive" | "wholeWord">;

const OPTIONS: Array<{ key: keyof SearchOptions; labelKey: string; mark: string }> = [
  { key: "caseSensitive", labelKey: "ui.findCase", mark: "Aa" },
  { key: "wholeWord", labelKey: "ui.findWord", mark: "W" },
  { key: "regex", labelKey: "ui.findRegex", mark: ".*" },
];

/** One pressed-or-not button per option of `options`; `changed` runs after each press. */
export function OptionToggles({ options, changed }: { options: Signal<SearchOptions>; changed?: () => void }) {
  return (
    <>
      {OPTIONS.map((option) => (
        <button
          type="button"
          key={option.key}
          class="kb-find-option"
          aria-pressed={options.value[option.key]}
          aria-label={t(option.labelKey)}
          title={t(option.labelKey)}
          onClick={() => {
            options.value = { ...options.value, [option.key]: !options.value[option.key] };
            changed?.();
          }}
        >
          {option.mark}
        </button>
      ))}
    </>
  );
}
