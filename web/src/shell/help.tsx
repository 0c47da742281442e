// The Help menu's commands: the keyboard shortcuts, listed from the command registry with
// the writer's own bindings, and the application's name and version.
import { signal } from "@preact/signals";
import { ask, Modal } from "../components/dialog";
import { t } from "../i18n";
import { appVersion } from "../services/framework";
import { settings } from "../stores/settings";
import { bindingOf, commands, register } from "./commands";
// In the entry's style sheet, with the frame's.
import "./help.css";

const listing = signal(false);

/** A binding ("mod+shift+s") as the writer reads it ("Ctrl+Shift+S"). */
export function shownBinding(binding: string): string {
  const names: Record<string, string> = { mod: "Ctrl", alt: "Alt", shift: "Shift" };
  return binding
    .split("+")
    .map((part) => names[part] ?? (part.length === 1 ? part.toUpperCase() : part.charAt(0).toUpperCase() + part.slice(1)))
    .join("+");
}

/** The list of shortcuts, while the writer has it open. */
export function ShortcutsHost() {
  if (!listing.value) return null;
  const shortcuts = settings.value?.shortcuts ?? {};
  const bound = commands().flatMap((command) => {
    const binding = bindingOf(command, shortcuts);
    return binding ? [{ id: command.id, title: t(command.titleKey), binding: shownBinding(binding) }] : [];
  });
  const close = () => (listing.value = false);
  return (
    <Modal role="dialog" labelledBy="kb-shortcuts-title" onEscape={close} class="kb-shortcuts">
      <h2 id="kb-shortcuts-title">{t("ui.shortcuts")}</h2>
      <div class="kb-shortcuts-list">
        <table>
          <tbody>
            {bound.map((row) => (
              <tr key={row.id}>
                <td>{row.title}</td>
                <td>
                  <kbd dir="ltr">{row.binding}</kbd>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div class="kb-dialog-choices">
        <button type="button" ref={(button) => button?.focus()} onClick={close}>
          {t("ui.close")}
        </button>
      </div>
    </Modal>
  );
}

async function about(): Promise<void> {
  await ask(t("ui.aboutVersion", { version: await appVersion() }), [{ id: "close", labelKey: "ui.close" }]);
}

export function registerHelpCommands(): void {
  register({ id: "help.shortcuts", titleKey: "ui.shortcuts", binding: null, run: () => void (listing.value = true) });
  register({ id: "help.about", titleKey: "ui.about", binding: null, run: about });
}
