// The assistant's button in the top bar: it opens the AI bar on the selection, as the
// assistant's command does, and is greyed while no document is shown.
import { t } from "../i18n";
import { notifyError } from "../stores/notices";
import { assist, canAssist } from "./bar";

export function AssistButton() {
  return (
    <button type="button" class="kb-ai-button" disabled={!canAssist()} onClick={() => void assist().catch(notifyError)}>
      {t("ui.aiAssistant")}
    </button>
  );
}
