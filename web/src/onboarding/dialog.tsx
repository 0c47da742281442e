// The onboarding: in the system's language, the interface language, light or dark, usage
// statistics (on unless the writer switches them off, and said what they are), and the
// offer to open Markdown files. Each choice takes effect as it is made; "Start writing"
// (or Escape) keeps what is shown and notes that a theme was chosen.
import { useEffect, useRef, useState } from "preact/hooks";
import { Modal, showOver } from "../components/dialog";
import { t } from "../i18n";
import type { Settings } from "../services/requests.gen";
import { LANGUAGE_CHOICES } from "../settings/fields";
import { claim, refreshStatus, status, statusKey, waiting } from "../start/default-app";
import { notifyError } from "../stores/notices";
import { change, settings } from "../stores/settings";
import { BUILTIN, type DarkOf } from "../themes";
import { darkOf } from "../themes/user";

type Look = "light" | "dark" | "auto";

const LOOKS: ReadonlyArray<{ look: Look; labelKey: string; theme: string }> = [
  { look: "light", labelKey: "ui.lookLight", theme: "paper" },
  { look: "dark", labelKey: "ui.lookDark", theme: "night" },
  { look: "auto", labelKey: "ui.themeAuto", theme: "auto" },
];

/** Which of the onboarding's looks the theme `id` is: the system's, a dark one, or light. */
export function lookOf(id: string, isDark: DarkOf): Look {
  if (id === "auto") return "auto";
  const dark = Object.hasOwn(BUILTIN, id) ? BUILTIN[id as keyof typeof BUILTIN] === "dark" : isDark(id);
  return dark ? "dark" : "light";
}

const send = (fields: Partial<Settings>) => void change(fields).catch(notifyError);

function Language({ record }: { record: Settings }) {
  return (
    <div class="kb-onboarding-row">
      <label class="kb-onboarding-label" for="kb-onboarding-language">
        {t("ui.language")}
      </label>
      <select id="kb-onboarding-language" value={record.language} onChange={(e) => send({ language: e.currentTarget.value })}>
        {LANGUAGE_CHOICES.map((choice) => (
          <option value={choice.value} key={choice.value}>
            {choice.name ?? t(choice.labelKey ?? choice.value)}
          </option>
        ))}
      </select>
    </div>
  );
}

function Looks({ record }: { record: Settings }) {
  const shown = lookOf(record.theme, darkOf);
  return (
    <fieldset class="kb-onboarding-row kb-onboarding-looks">
      <legend>{t("ui.settingsAppearance")}</legend>
      {LOOKS.map(({ look, labelKey, theme }) => (
        <label key={look} class={`kb-onboarding-look kb-look-${look}`}>
          <input type="radio" name="kb-onboarding-look" value={look} checked={shown === look} onChange={() => send({ theme, themeChosen: true })} />
          <span class="kb-look-sample" aria-hidden="true" />
          {t(labelKey)}
        </label>
      ))}
    </fieldset>
  );
}

function Statistics({ record }: { record: Settings }) {
  return (
    <div class="kb-onboarding-row">
      <div class="kb-onboarding-toggle">
        <input
          id="kb-onboarding-telemetry"
          type="checkbox"
          aria-describedby="kb-onboarding-telemetry-note"
          checked={record.telemetry}
          onChange={(e) => send({ telemetry: e.currentTarget.checked })}
        />
        <label for="kb-onboarding-telemetry">{t("ui.telemetry")}</label>
      </div>
      <p id="kb-onboarding-telemetry-note" class="kb-onboarding-note">
        {t("ui.telemetryExplained")}
      </p>
    </div>
  );
}

// The offer, with what the system answered once the writer took it.
function DefaultApp() {
  const current = status.value;
  const line = statusKey(current, waiting.value);
  return (
    <div class="kb-onboarding-row kb-onboarding-default">
      {current?.isDefault ? null : <p>{t("ui.defaultAppOffer")}</p>}
      {line ? <p role="status">{t(line)}</p> : null}
      {current?.isDefault ? null : (
        <button type="button" disabled={waiting.value} onClick={() => void claim("markdown").catch(notifyError)}>
          {t("ui.defaultAppMake")}
        </button>
      )}
    </div>
  );
}

function Onboarding({ done }: { done(offered: boolean): void }) {
  const box = useRef<HTMLDivElement>(null);
  // The offer is made when the system can make Kimbet the default and it is not yet.
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>("select")?.focus();
    void refreshStatus().then(
      (current) => setOffered(current.supported && !current.isDefault),
      () => undefined,
    );
  }, []);
  const record = settings.value;
  if (!record) return null;
  const finish = () => done(offered);
  return (
    <Modal role="dialog" labelledBy="kb-onboarding-title" onEscape={finish} box={box} class="kb-onboarding">
      <h2 id="kb-onboarding-title">{t("ui.welcomeTitle")}</h2>
      <p class="kb-onboarding-intro">{t("ui.welcomeIntro")}</p>
      <Language record={record} />
      <Looks record={record} />
      <Statistics record={record} />
      {offered ? <DefaultApp /> : null}
      <div class="kb-dialog-choices">
        <button type="button" class="kb-onboarding-done" onClick={finish}>
          {t("ui.welcomeDone")}
        </button>
      </div>
    </Modal>
  );
}

/** Shows the onboarding over the window until the writer ends it. */
export function showOnboarding(clock: () => number = Date.now): void {
  showOver(
    (close) => (
      <Onboarding
        done={(offered) => {
          close();
          // A made offer counts as the one the start screen would make, so it waits its time.
          send({ themeChosen: true, ...(offered ? { defaultAppAskedAt: Math.floor(clock() / 1000) } : {}) });
        }}
      />
    ),
    undefined,
    "kb-onboarding-host",
  );
}
