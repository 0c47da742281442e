// The find and replace bar above the active document's views: the pattern searched as the
// writer types, Enter and Shift+Enter for the next and previous match, the match count,
// and replace one or all. Tab goes from the pattern to the replacement and Shift+Tab back,
// past the buttons between them. Escape closes it and returns to the text.
import { signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { lookup, t } from "../i18n";
import { numeral } from "../i18n/plural";
import { errorText } from "../services/errors";
import type { OpenDocument } from "../stores/documents";
import { notify } from "../stores/notices";
import { clear, current, failure, options, pattern, planned, replaceAll, replaceOne, replacement, search, step, TooMany } from "./find";
import { OptionToggles } from "./option-toggles";
import { targetOf } from "../editor/targets";

/** Whether the bar shows, and with the replace row. */
export const bar = signal<"find" | "replace" | null>(null);

export function openBar(mode: "find" | "replace"): void {
  bar.value = mode;
  // Shown again, the bar takes the focus back.
  queueMicrotask(() => document.querySelector<HTMLInputElement>(".kb-find input")?.select());
}

// Whether `event` is Tab's, with Shift or without: the desktop names Shift+Tab's key otherwise.
const isTab = (event: KeyboardEvent) => event.key === "Tab" || event.code === "Tab";

function tell(error: unknown): void {
  failure.value = error instanceof TooMany ? null : error;
  if (error instanceof TooMany) notify("error", { kind: "text", key: "ui.replaceTooMany" });
}

export function FindBar({ doc }: { doc: OpenDocument }) {
  const field = useRef<HTMLInputElement>(null);
  const replaceField = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const mode = bar.value;
  if (!mode) return null;
  const act = (run: (target: NonNullable<ReturnType<typeof targetOf>>) => Promise<unknown>) => {
    const target = targetOf(doc.id);
    if (!target || pattern.value === "") return;
    void run(target).catch(tell);
  };
  const find = () => act((target) => search(doc, target));
  const close = () => {
    bar.value = null;
    clear();
    targetOf(doc.id)?.focus();
  };
  const count = planned.value?.matches.length ?? 0;
  const status = failure.value
    ? errorText(failure.value, lookup)
    : planned.value === null || pattern.value === ""
      ? ""
      : count === 0
        ? t("ui.findNone")
        : t(planned.value.truncated ? "ui.findCountMore" : "ui.findCount", { index: numeral(current.value + 1), count: numeral(count) });
  return (
    <div
      class="kb-doc-bar kb-find"
      role="search"
      aria-label={t("ui.find")}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        event.preventDefault();
        event.stopPropagation();
        close();
      }}
    >
      <div class="kb-find-row">
        <input
          ref={field}
          class="kb-field"
          aria-label={t("ui.find")}
          placeholder={t("ui.find")}
          value={pattern.value}
          onInput={(event) => {
            pattern.value = event.currentTarget.value;
            if (pattern.value === "") clear();
            else find();
          }}
          onKeyDown={(event) => {
            if (isTab(event) && !event.shiftKey && replaceField.current) {
              event.preventDefault();
              replaceField.current.focus();
            }
            if (event.key !== "Enter") return;
            event.preventDefault();
            act((target) => step(doc, target, event.shiftKey ? -1 : 1));
          }}
        />
        <OptionToggles options={options} changed={find} />
        <span class="kb-find-status" role="status">
          {status}
        </span>
        <button type="button" aria-label={t("ui.findPrevious")} title={t("ui.findPrevious")} onClick={() => act((target) => step(doc, target, -1))}>
          ↑
        </button>
        <button type="button" aria-label={t("ui.findNext")} title={t("ui.findNext")} onClick={() => act((target) => step(doc, target, 1))}>
          ↓
        </button>
        <button
          type="button"
          aria-pressed={mode === "replace"}
          aria-label={t("ui.replace")}
          title={t("ui.replace")}
          onClick={() => (bar.value = mode === "replace" ? "find" : "replace")}
        >
          ⇄
        </button>
        <button type="button" aria-label={t("ui.close")} onClick={close}>
          ×
        </button>
      </div>
      {mode === "replace" ? (
        <div class="kb-find-row">
          <input
            ref={replaceField}
            class="kb-field"
            aria-label={t("ui.replaceWith")}
            placeholder={t("ui.replaceWith")}
            value={replacement.value}
            onInput={(event) => (replacement.value = event.currentTarget.value)}
            onKeyDown={(event) => {
              if (isTab(event) && event.shiftKey) {
                event.preventDefault();
                field.current?.focus();
              }
              if (event.key !== "Enter") return;
              event.preventDefault();
              act((target) => replaceOne(doc, target));
            }}
          />
          <button type="button" onClick={() => act((target) => replaceOne(doc, target))}>
            {t("ui.replaceOne")}
          </button>
          <button type="button" onClick={() => act((target) => replaceAll(doc, target))}>
            {t("ui.replaceAll")}
          </button>
        </div>
      ) : null}
    </div>
  );
}
