// The interface language: t(key, params), the 16 languages, "auto" following the system,
// English bundled and the other catalogues loaded when first chosen.
import { signal } from "@preact/signals";
import english from "./catalogues/en";
import { fill } from "./format";

export type Catalogue = Readonly<Record<string, string>>;

export const LANGUAGES = ["en", "ja", "ko", "ru", "es", "fr", "vi", "ms", "id", "th", "de", "ar", "tr", "zh-CN", "zh-TW", "pt-BR"] as const;
export type Language = (typeof LANGUAGES)[number];

const loaders: Record<Exclude<Language, "en">, () => Promise<{ default: Catalogue }>> = {
  ja: () => import("./catalogues/ja"),
  ko: () => import("./catalogues/ko"),
  ru: () => import("./catalogues/ru"),
  es: () => import("./catalogues/es"),
  fr: () => import("./catalogues/fr"),
  vi: () => import("./catalogues/vi"),
  ms: () => import("./catalogues/ms"),
  id: () => import("./catalogues/id"),
  th: () => import("./catalogues/th"),
  de: () => import("./catalogues/de"),
  ar: () => import("./catalogues/ar"),
  tr: () => import("./catalogues/tr"),
  "zh-CN": () => import("./catalogues/zh-CN"),
  "zh-TW": () => import("./catalogues/zh-TW"),
  "pt-BR": () => import("./catalogues/pt-BR"),
};

/** The catalogue in use; reading it in a view re-renders the view when it changes. */
export const catalogue = signal<{ language: Language; texts: Catalogue }>({ language: "en", texts: english });

/** The text of `key` in the current language, or undefined (no fallback to English). */
export function lookup(key: string): string | undefined {
  const texts = catalogue.value.texts;
  return Object.hasOwn(texts, key) ? texts[key] : undefined;
}

/** The text of `key` filled with `params`; a key without a text shows as itself. */
export function t(key: string, params: Readonly<Record<string, string>> = {}): string {
  return fill(lookup(key) ?? key, params);
}

/** The language a setting names: "auto" maps the system's preferred languages. */
export function resolveLanguage(setting: string, system: readonly string[]): Language {
  if (setting !== "auto") return (LANGUAGES as readonly string[]).includes(setting) ? (setting as Language) : "en";
  for (const tag of system) {
    const found = matchSystem(tag);
    if (found) return found;
  }
  return "en";
}

function matchSystem(tag: string): Language | null {
  const parts = tag.split(/[-_]/);
  const base = (parts[0] ?? "").toLowerCase();
  if (base === "zh") {
    const rest = parts.slice(1).map((p) => p.toLowerCase());
    const traditional = rest.includes("hant") || rest.some((p) => p === "tw" || p === "hk" || p === "mo");
    return traditional ? "zh-TW" : "zh-CN";
  }
  if (base === "pt") return "pt-BR";
  return (LANGUAGES as readonly string[]).includes(base) ? (base as Language) : null;
}

/** Loads and uses a language; the page's lang and direction follow. */
export async function useLanguage(language: Language, root: HTMLElement = document.documentElement): Promise<void> {
  const texts = language === "en" ? english : (await loaders[language]()).default;
  catalogue.value = { language, texts };
  root.lang = language;
  root.dir = language === "ar" ? "rtl" : "ltr";
}
