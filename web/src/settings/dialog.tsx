// The settings dialog: one tab per panel, each field as its control. Controls show the
// record as the store holds it and are drawn afresh after a refusal, so a refused value
// never stays on screen.
import { Fragment } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { Modal } from "../components/dialog";
import { catalogue, lookup, t } from "../i18n";
import { errorText, renderMessage } from "../services/errors";
import { notifyError } from "../stores/notices";
import { settings } from "../stores/settings";
import { claim, refreshStatus, status, statusKey, waiting } from "../start/default-app";
import { revealThemes, userThemes } from "../themes/user";
import { AiSection } from "./ai";
import { PANELS, type Choice, type Field, type Panel } from "./fields";
import { HistoryRow } from "./history-row";
import { CaptureShortcut, Shortcuts } from "./shortcuts";
import { chooseTheme, closeSettings, duplicateShown, openPanel, redraws, refusal, setField, type ThemeSlot } from "./store";
import type { Settings } from "../services/requests.gen";

const choiceLabel = (choice: Choice) => choice.name ?? t(choice.labelKey ?? choice.value);

function Control({ field, record }: { field: Field; record: Settings }) {
  const id = `kb-setting-${field.key}`;
  const label = <label for={id}>{t(field.labelKey)}</label>;
  switch (field.kind) {
    case "toggle":
      return (
        <div class="kb-setting kb-setting-toggle">
          <input
            id={id}
            type="checkbox"
            checked={record[field.key]}
            aria-describedby={field.hintKey ? `${id}-hint` : undefined}
            onChange={(e) => void setField(field, e.currentTarget.checked)}
          />
          {label}
          {field.hintKey ? (
            <p id={`${id}-hint`} class="kb-setting-hint">
              {t(field.hintKey)}
            </p>
          ) : null}
        </div>
      );
    case "number":
    case "range": {
      const unit = field.unit;
      const scale = unit?.scale ?? 1;
      const stored = record[field.key];
      const shown = stored === 0 && unit?.none ? unit.none.value : stored / scale;
      const words = unit
        ? stored === 0 && unit.none
          ? t(unit.none.key)
          : t(unit.key, { value: shown.toLocaleString(catalogue.value.language) })
        : String(shown);
      return (
        <div class="kb-setting">
          {label}
          <input
            id={id}
            type={field.kind}
            inputMode={scale === 1 ? "numeric" : "decimal"}
            min={field.min / scale}
            max={field.max / scale}
            step={unit?.step ?? 1}
            value={shown}
            aria-valuetext={field.kind === "range" ? words : undefined}
            onChange={(e) => void setField(field, e.currentTarget.value)}
          />
          {field.kind === "range" || unit ? <output for={id}>{words}</output> : null}
        </div>
      );
    }
    case "choice":
      return (
        <div class="kb-setting">
          {label}
          <select id={id} value={record[field.key]} onChange={(e) => void setField(field, e.currentTarget.value)}>
            {field.choices.map((choice) => (
              <option value={choice.value} key={choice.value}>
                {choiceLabel(choice)}
              </option>
            ))}
          </select>
        </div>
      );
    case "text":
      return <CaptureShortcut record={record} />;
  }
}

const BUILTIN_CHOICES: readonly Choice[] = [
  { value: "paper", labelKey: "ui.themePaper" },
  { value: "night", labelKey: "ui.themeNight" },
];

function ThemeSelect({ slot, record, labelKey }: { slot: ThemeSlot; record: Settings; labelKey: string }) {
  const choices = [
    ...(slot === "theme" ? [{ value: "auto", labelKey: "ui.themeAuto" }] : []),
    ...BUILTIN_CHOICES,
    ...userThemes.value.map((theme) => ({ value: theme.id, name: theme.name })),
  ];
  const id = `kb-setting-${slot}`;
  return (
    <div class="kb-setting">
      <label for={id}>{t(labelKey)}</label>
      <select id={id} value={record[slot]} onChange={(e) => void chooseTheme(slot, e.currentTarget.value)}>
        {choices.map((choice) => (
          <option value={choice.value} key={choice.value}>
            {choiceLabel(choice)}
          </option>
        ))}
      </select>
    </div>
  );
}

function shownThemeName(record: Settings): string {
  const id = document.body.dataset["theme"] ?? document.documentElement.dataset["theme"] ?? record.theme;
  const user = userThemes.value.find((theme) => theme.id === id);
  if (user) return user.name;
  const builtin = BUILTIN_CHOICES.find((choice) => choice.value === id);
  return builtin ? choiceLabel(builtin) : id;
}

/** A small page in each theme's own colours; choosing one uses it. */
function ThemePreviews({ record }: { record: Settings }) {
  const themes = [...BUILTIN_CHOICES, ...userThemes.value.filter((theme) => !theme.problem).map((theme) => ({ value: theme.id, name: theme.name }))];
  return (
    <div class="kb-theme-previews" role="group" aria-label={t("ui.themePreviews")}>
      {themes.map((theme) => (
        <button
          type="button"
          key={theme.value}
          class="kb-theme-preview"
          data-theme={theme.value}
          aria-pressed={record.theme === theme.value}
          onClick={() => void chooseTheme("theme", theme.value)}
        >
          <span class="kb-theme-sample" aria-hidden="true">
            <span class="kb-theme-sample-heading">Aa</span>
            <span class="kb-theme-sample-line" />
            <span class="kb-theme-sample-line kb-theme-sample-short" />
            <span class="kb-theme-sample-accent" />
          </span>
          <span class="kb-theme-preview-name">{choiceLabel(theme)}</span>
        </button>
      ))}
    </div>
  );
}

function Themes({ record }: { record: Settings }) {
  return (
    <fieldset class="kb-settings-group">
      <legend>{t("ui.theme")}</legend>
      <ThemePreviews record={record} />
      <ThemeSelect slot="theme" record={record} labelKey="ui.theme" />
      <ThemeSelect slot="themeLight" record={record} labelKey="ui.themeLight" />
      <ThemeSelect slot="themeDark" record={record} labelKey="ui.themeDark" />
      <h3>{t("ui.userThemes")}</h3>
      {userThemes.value.length === 0 ? <p class="kb-muted">{t("ui.noUserThemes")}</p> : null}
      <ul class="kb-user-themes">
        {userThemes.value.map((theme) => (
          <li key={theme.id} data-theme-id={theme.id}>
            <span>{theme.name}</span>
            {theme.problem ? <span class="kb-theme-problem">{renderMessage(theme.problem, lookup)}</span> : null}
          </li>
        ))}
      </ul>
      <div class="kb-settings-actions">
        <button type="button" onClick={() => void duplicateShown(shownThemeName(record), getComputedStyle(document.body))}>
          {t("ui.themeDuplicate")}
        </button>
        <button type="button" onClick={() => void revealThemes().catch(notifyError)}>
          {t("ui.themeReveal")}
        </button>
      </div>
    </fieldset>
  );
}

function DefaultApp() {
  useEffect(() => {
    void refreshStatus().catch(() => undefined);
  }, []);
  const current = status.value;
  const line = statusKey(current, waiting.value);
  return (
    <fieldset class="kb-settings-group">
      <legend>{t("ui.defaultApp")}</legend>
      {line ? <p role="status">{t(line)}</p> : null}
      <div class="kb-settings-actions">
        <button type="button" disabled={!current?.supported || current.isDefault} onClick={() => void claim("markdown").catch(notifyError)}>
          {t("ui.defaultAppMarkdown")}
        </button>
        <button type="button" disabled={!current?.supported || current.textDefault} onClick={() => void claim("text").catch(notifyError)}>
          {t("ui.defaultAppText")}
        </button>
      </div>
    </fieldset>
  );
}

function PanelBody({ panel, record }: { panel: Panel; record: Settings }) {
  return (
    <div class="kb-settings-panel" role="tabpanel" id={`kb-panel-${panel.id}`} aria-labelledby={`kb-panel-tab-${panel.id}`} key={redraws.value}>
      {panel.id === "appearance" ? <Themes record={record} /> : null}
      {panel.fields.map((field) => (
        <Fragment key={field.key}>
          <Control field={field} record={record} />
          {field.key === "versionHistory" ? <HistoryRow /> : null}
        </Fragment>
      ))}
      {panel.id === "general" ? <DefaultApp /> : null}
      {panel.id === "editor" ? <Shortcuts record={record} /> : null}
      {panel.id === "ai" ? <AiSection /> : null}
    </div>
  );
}

export default function SettingsDialog() {
  const box = useRef<HTMLDivElement>(null);
  const open = openPanel.value;
  const record = settings.value;
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("[aria-selected=true]")?.focus();
  }, [open === null]);
  if (open === null || !record) return null;
  const panel = PANELS.find((p) => p.id === open) ?? (PANELS[0] as Panel);
  return (
    <Modal role="dialog" labelledBy="kb-settings-title" onEscape={closeSettings} box={box} class="kb-settings">
      <div class="kb-settings-head">
        <h2 id="kb-settings-title">{t("ui.settings")}</h2>
        <button type="button" aria-label={t("ui.close")} onClick={closeSettings}>
          ×
        </button>
      </div>
      <div class="kb-settings-body">
        <div class="kb-settings-tabs" role="tablist" aria-orientation="vertical">
          {PANELS.map((p) => (
            <button
              type="button"
              role="tab"
              id={`kb-panel-tab-${p.id}`}
              aria-selected={p.id === open}
              aria-controls={`kb-panel-${p.id}`}
              key={p.id}
              onClick={() => {
                openPanel.value = p.id;
              }}
            >
              {t(p.titleKey)}
            </button>
          ))}
        </div>
        <PanelBody panel={panel} record={record} />
      </div>
      {refusal.value ? (
        <p class="kb-settings-refusal" role="alert">
          {errorText(refusal.value, lookup)}
        </p>
      ) : null}
    </Modal>
  );
}
