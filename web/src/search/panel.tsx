// The search panel: a pattern and its options, searched in the whole workspace on Enter;
// hits grouped by file as they arrive, each opening its file at its line; the summary
// when the search ends. Escape in the field cancels a running search.
import { signal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { lookup, t } from "../i18n";
import { numeral } from "../i18n/plural";
import { errorText } from "../services/errors";
import { openPaths } from "../shell/actions";
import * as docs from "../stores/documents";
import { notifyError } from "../stores/notices";
import { root } from "../workspace/tree";
import { OptionToggles, type SearchOptions } from "./option-toggles";
import { whenShown, type FindTarget } from "../editor/targets";
import type { Query } from "../services/requests.gen";
import { plan, textMatches } from "./find";
import { cancel, done, failure, results, running, search, sought, type Hit } from "./workspace-search";

const pattern = signal("");
const options = signal<SearchOptions>({ regex: false, caseSensitive: false, wholeWord: false });

/** Opens the hit's file and selects the words it matched, in sight. */
async function openHit(hit: Hit): Promise<void> {
  await openPaths([hit.path]);
  const doc = [...docs.documents.value.values()].find((d) => d.info.value.path === hit.path);
  const text = doc?.queue?.text;
  if (!doc || !text) return;
  const line = text.line(Math.min(hit.line, text.lines));
  const asked = sought.value;
  whenShown(doc.id, (target) => void showHit(doc, target, line, asked).catch(notifyError));
}

/**
 * Selects in `target` the first match of `asked` on the text's `line`: the view finds the
 * same matches in its own text, the same count of them in the same order, unless it shows
 * part of the text or some of it as other than text, and then the line is selected.
 */
async function showHit(doc: docs.OpenDocument, target: FindTarget, line: { from: number; to: number }, asked: Query | null): Promise<void> {
  const inText = asked ? await textMatches(doc, asked) : [];
  const index = inText.findIndex((match) => match.from >= line.from && match.from <= line.to);
  const inView = index < 0 || !asked ? [] : (await plan(doc, target, false, asked)).matches;
  const match = inView.length === inText.length ? inView[index] : undefined;
  if (!match) return target.reveal(line.from, "line");
  target.focus();
  target.select(match.from, match.to);
}

function Summary() {
  const end = done.value;
  if (failure.value)
    return (
      <p class="kb-search-summary kb-search-failed" role="alert">
        {errorText(failure.value, lookup)}
      </p>
    );
  if (running.value)
    return (
      <p class="kb-search-summary" role="status">
        {t("ui.searching")}
      </p>
    );
  if (!end) return null;
  return (
    <p class="kb-search-summary" role="status">
      {t("ui.searchResults", { count: numeral(end.count) })}
      {end.truncated ? ` ${t("ui.searchLimit")}` : ""}
      {end.cancelled ? ` · ${t("ui.searchCancelled")}` : ""}
      {end.errors > 0 ? ` · ${t("ui.searchUnreadable", { count: numeral(end.errors) })}` : ""}
    </p>
  );
}

const shown = (path: string) => {
  const folder = root.value;
  return folder && path.startsWith(`${folder}/`) ? path.slice(folder.length + 1) : path;
};

export function Panel() {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const start = () => {
    if (pattern.value !== "") void search(pattern.value, options.value).catch(notifyError);
  };
  return (
    <div class="kb-search" role="search">
      <div class="kb-search-query">
        <input
          ref={field}
          class="kb-field"
          aria-label={t("ui.search")}
          placeholder={t("ui.search")}
          value={pattern.value}
          onInput={(event) => (pattern.value = event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") start();
            else if (event.key === "Escape" && running.value) void cancel().catch(notifyError);
            else return;
            event.preventDefault();
            event.stopPropagation();
          }}
        />
        <div class="kb-search-options">
          <OptionToggles options={options} />
          {running.value ? (
            <button type="button" class="kb-search-cancel" onClick={() => void cancel().catch(notifyError)}>
              {t("ui.cancel")}
            </button>
          ) : null}
        </div>
      </div>
      <Summary />
      <ul class="kb-search-files" aria-label={t("ui.searchHits")}>
        {results.value.map((file) => (
          <li key={file.path}>
            <div class="kb-search-file" title={file.path}>
              <bdi>{shown(file.path)}</bdi>
              <span class="kb-search-count">{numeral(file.hits.length)}</span>
            </div>
            <ul>
              {file.hits.map((hit) => (
                <li key={hit.line}>
                  <button type="button" class="kb-search-hit" onClick={() => void openHit(hit).catch(notifyError)}>
                    <span class="kb-search-line">{hit.line}</span>
                    <span class="kb-search-text">{hit.text.trim()}</span>
                  </button>
                </li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
    </div>
  );
}
