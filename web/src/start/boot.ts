// What the settings, themes and start screen need when a window opens: the lists read at
// start, the user themes installed (and read again when the writer comes back to the
// window, having perhaps edited a theme file), and on the first start the onboarding, else
// the default-app offer.
import { effect } from "@preact/signals";
import { offerOnboarding } from "../onboarding/start";
import type { Recovery } from "../services/replies";
import { showDocument } from "../shell/actions";
import type { WindowBoot } from "../shell/feature";
import { notify, notifyError } from "../stores/notices";
import * as tabs from "../stores/tabs";
import { installThemes, refreshThemes, userThemes } from "../themes/user";
import { offerAtStart } from "./default-app";
import { offer, recent, recover, recoveries } from "./recent";

export async function startPanels({ settings: record, recent: entries, recoveries: left }: WindowBoot): Promise<void> {
  recent.value = entries;
  offer(left);
  if (left.length > 0 && tabs.tabs.value.length > 0) offerRecoveries(left);
  effect(() => installThemes(userThemes.value));
  addEventListener("focus", () => void refreshThemes().catch(() => undefined));
  // The onboarding makes the offer itself.
  const greeted = offerOnboarding(record).catch((error: unknown) => {
    notifyError(error);
    return false;
  });
  await Promise.all([refreshThemes().catch(notifyError), greeted.then((shown) => (shown ? undefined : offerAtStart(record).catch(() => undefined)))]);
}

// As a notice, for a window whose session reopened tabs over the start screen.
function offerRecoveries(left: readonly Recovery[]): void {
  notify(
    "info",
    { kind: "text", key: "ui.recoveriesFound", params: { names: left.map((r) => r.name).join(", ") } },
    {
      labelKey: "ui.recover",
      run: async () => {
        for (const recovery of recoveries.value) {
          try {
            showDocument(await recover(recovery), { recoveryId: recovery.id });
          } catch (error) {
            notifyError(error);
          }
        }
      },
    },
  );
}
