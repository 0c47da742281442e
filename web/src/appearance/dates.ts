// A moment as the window shows it: in the interface language, and with the writer's Hijri
// setting also as its date in the Umm al-Qura calendar ("17 Dec 2026, 18:21 · 7 Raj 1448 AH").
import { catalogue } from "../i18n";
import { settings } from "../stores/settings";

const HIJRI: Intl.DateTimeFormatOptions = { calendar: "islamic-umalqura", dateStyle: "medium" };

/** `seconds` (Unix time) as a date and time in `language`, its Hijri date after it when `hijri`. */
export function dateText(seconds: number, language: string, hijri: boolean): string {
  const at = new Date(seconds * 1000);
  const shown = at.toLocaleString(language, { dateStyle: "medium", timeStyle: "short" });
  return hijri ? `${shown} · ${new Intl.DateTimeFormat(language, HIJRI).format(at)}` : shown;
}

/** `seconds` as the window shows dates now; reading it in a view follows both settings. */
export const shownDate = (seconds: number) => dateText(seconds, catalogue.value.language, settings.value?.hijriDates ?? false);
