// The top bar's button that opens the settings dialog.
import { t } from "../i18n";
import { openSettings } from "./store";

export function SettingsButton() {
  return (
    <button type="button" onClick={() => openSettings()}>
      {t("ui.settings")}
    </button>
  );
}
