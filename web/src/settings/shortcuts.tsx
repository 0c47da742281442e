// The shortcut editor: each command by its name in the interface language with the keys
// that run it, recorded by pressing them; the capture shortcut likewise. A row says which
// other commands the same keys run. While the capture shortcut is recorded the core lets
// the one in force go, or pressing it would take a screenshot instead of being recorded.
import { useState } from "preact/hooks";
import { t } from "../i18n";
import { request } from "../services/request";
import type { Settings } from "../services/requests.gen";
import { bindingOf, commands } from "../shell/commands";
import { shownBinding } from "../shell/help";
import { settings } from "../stores/settings";
import { registerShortcut, shortcutRegistered } from "./capture-shortcut";
import { acceleratorBinding, onlyModifier, recordAccelerator, recordBinding, sharers, type KeyPress, type Recorded } from "./keys";
import { setField, setShortcut } from "./store";

interface RecorderProps {
  id: string;
  /** The keys in force as the writer reads them, or null for none. */
  shown: string | null;
  labelledBy: string;
  record(press: KeyPress): Recorded;
  /** Keeps what was recorded. */
  keep(text: string): Promise<void>;
  /** Called as the recording starts, and with false as it ends, whether kept or not. */
  recording?(on: boolean): void;
}

/** A button showing the keys; pressed, it records the next key press held with Ctrl or Alt. Escape stops. */
function Recorder({ id, shown, labelledBy, record, keep, recording }: RecorderProps) {
  const [on, setOn] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const stop = () => {
    setOn(false);
    setProblem(null);
    recording?.(false);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (!on) return;
    // The keys belong to the recording: neither the window's commands nor the dialog's Escape see them.
    event.preventDefault();
    event.stopPropagation();
    if (onlyModifier(event)) return;
    if (event.key === "Escape" && !event.ctrlKey && !event.altKey && !event.metaKey) return stop();
    const recorded = record(event);
    if ("problem" in recorded) return setProblem(recorded.problem);
    setOn(false);
    setProblem(null);
    void keep(recorded.text).finally(() => recording?.(false));
  };
  return (
    <>
      <button
        type="button"
        id={id}
        class="kb-shortcut-keys"
        aria-pressed={on}
        aria-labelledby={`${labelledBy} ${id}`}
        onClick={() => {
          if (on) return stop();
          setOn(true);
          recording?.(true);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => on && stop()}
      >
        {on ? t("ui.shortcutRecording") : shown ? <kbd dir="ltr">{shown}</kbd> : t("ui.shortcutNone")}
      </button>
      {on && problem ? (
        <p class="kb-shortcut-note" role="alert">
          {t(problem)}
        </p>
      ) : null}
    </>
  );
}

const CAPTURE_FIELD = { kind: "text", key: "screenshotShortcut", labelKey: "ui.screenshotShortcut" } as const;
const CAPTURE = "";

/** For each command id (and `CAPTURE`), the names of the others that the same keys run. */
function conflicts(record: Settings): Map<string, string[]> {
  const capture = { binding: acceleratorBinding(record.screenshotShortcut), title: t(CAPTURE_FIELD.labelKey) };
  return sharers(
    commands(),
    (command) => bindingOf(command, record.shortcuts),
    capture,
    (command) => t(command.titleKey),
    CAPTURE,
  );
}

/** The capture shortcut's row: recorded in the screenshot service's syntax. */
export function CaptureShortcut({ record }: { record: Settings }) {
  const labelId = "kb-label-screenshotShortcut";
  return (
    <div class="kb-setting kb-shortcut">
      <span id={labelId}>{t(CAPTURE_FIELD.labelKey)}</span>
      <Recorder
        id="kb-setting-screenshotShortcut"
        shown={record.screenshotShortcut}
        labelledBy={labelId}
        record={recordAccelerator}
        keep={(text) => setField(CAPTURE_FIELD, text)}
        recording={(on) => {
          // Let go while recording; afterwards the setting in force is taken up again, changed or not.
          if (on) void request("screenshotShortcutHold", {}).catch(() => undefined);
          else void registerShortcut(settings.peek()?.screenshotShortcut ?? record.screenshotShortcut);
        }}
      />
      <Notes shared={conflicts(record).get(CAPTURE) ?? []}>{shortcutRegistered.value === false ? t("ui.screenshotShortcutNotRegistered") : null}</Notes>
    </div>
  );
}

function Notes({ shared, children }: { shared: readonly string[]; children?: string | null }) {
  if (shared.length === 0 && !children) return null;
  return (
    <p class="kb-shortcut-note">
      {shared.length > 0 ? t("ui.shortcutConflict", { commands: shared.join(", ") }) : null}
      {shared.length > 0 && children ? " " : null}
      {children}
    </p>
  );
}

/** Every command with its keys, recorded in place. */
export function Shortcuts({ record }: { record: Settings }) {
  const shared = conflicts(record);
  return (
    <fieldset class="kb-settings-group kb-shortcuts-editor">
      <legend>{t("ui.shortcuts")}</legend>
      <p class="kb-muted">{t("ui.shortcutHelp")}</p>
      {commands().map((command) => {
        const labelId = `kb-label-shortcut-${command.id}`;
        const binding = bindingOf(command, record.shortcuts);
        const own = Object.hasOwn(record.shortcuts, command.id);
        // The button pressed may go disabled: the focus moves to the row's keys, inside the dialog.
        const keepFocus = () => document.getElementById(`kb-shortcut-${command.id}`)?.focus();
        return (
          <div class="kb-setting kb-shortcut" key={command.id} data-command={command.id}>
            <span id={labelId}>{t(command.titleKey)}</span>
            <Recorder
              id={`kb-shortcut-${command.id}`}
              shown={binding ? shownBinding(binding) : null}
              labelledBy={labelId}
              record={recordBinding}
              keep={(text) => setShortcut(command.id, text)}
            />
            <span class="kb-shortcut-actions">
              <button type="button" disabled={binding === null} onClick={() => void setShortcut(command.id, null).finally(keepFocus)}>
                {t("ui.shortcutRemove")}
              </button>
              <button type="button" disabled={!own} onClick={() => void setShortcut(command.id, undefined).finally(keepFocus)}>
                {t("ui.shortcutDefault")}
              </button>
            </span>
            <Notes shared={shared.get(command.id) ?? []} />
          </div>
        );
      })}
    </fieldset>
  );
}
