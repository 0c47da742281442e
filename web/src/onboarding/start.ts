// The first start's onboarding, offered once: when the core says this process started
// without stored settings and no theme has been chosen yet. Finishing it chooses one, so a
// window opened later in the same process, and every later start, goes without it.
import { request } from "../services/request";
import type { Settings } from "../services/requests.gen";
// In the entry's style sheet: a lazy chunk's styles would not load with it.
import "./onboarding.css";

/** Whether the onboarding is due for a window that read `record` at its start. */
export const isDue = (firstRun: boolean, record: Pick<Settings, "themeChosen">) => firstRun && !record.themeChosen;

/**
 * Shows the onboarding over the window when it is due; answers whether it does. Its
 * dialog is a chunk of its own, loaded only then.
 */
export async function offerOnboarding(record: Settings): Promise<boolean> {
  if (!isDue(await request("firstRun", {}), record)) return false;
  const { showOnboarding } = await import("./dialog");
  showOnboarding();
  return true;
}
