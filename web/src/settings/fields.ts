// The settings dialog's panels and the control of each field. The theme choice, the
// shortcuts and the default-application claim have their own sections (see dialog.tsx);
// the remembered export choices and the time of the last default-app offer are made
// where those choices are made, not here.
import type { Settings } from "../services/requests.gen";

export interface Choice<V extends string = string> {
  value: V;
  /** An interface text, or `name` for a proper name shown as it is. */
  labelKey?: string;
  name?: string;
}

export type Field =
  | { kind: "toggle"; key: BooleanKey; labelKey: string; chosen?: BooleanKey; hintKey?: string }
  | { kind: "number"; key: NumberKey; labelKey: string; min: number; max: number; unit?: Unit }
  | { kind: "range"; key: NumberKey; labelKey: string; min: number; max: number; unit?: Unit; chosen?: BooleanKey }
  | { kind: "choice"; key: ChoiceKey; labelKey: string; choices: readonly Choice[] }
  | { kind: "text"; key: "screenshotShortcut"; labelKey: string };

/**
 * How a number field shows its value: in its unit's words (ui.unit*, its {{value}}), divided
 * by `scale` (milliseconds shown as seconds), and a stored `none` (0) as the slider's start
 * named by `noneKey`.
 */
export interface Unit {
  key: string;
  scale?: number;
  step?: number;
  none?: { value: number; key: string };
}

type KeysOf<T> = { [K in keyof Settings]: Settings[K] extends T ? K : never }[keyof Settings];
export type BooleanKey = KeysOf<boolean>;
export type NumberKey = KeysOf<number>;
export type ChoiceKey = KeysOf<string> & ("mode" | "focusUnit" | "selectionToolbar" | "interfaceFont" | "writingFont" | "codeFont" | "language");

export type PanelId = "general" | "editor" | "appearance" | "typography" | "language" | "ai";

export interface Panel {
  id: PanelId;
  titleKey: string;
  fields: readonly Field[];
}

const keyed = (value: string, labelKey: string): Choice => ({ value, labelKey });
const named = (value: string, name: string): Choice => ({ value, name });
const SYSTEM_FONT = keyed("system", "ui.fontSystem");

/** The interface languages, each named in itself. */
export const LANGUAGE_CHOICES: readonly Choice[] = [
  keyed("auto", "ui.languageAuto"),
  ...Object.entries({
    en: "English",
    ja: "日本語",
    ko: "한국어",
    ru: "Русский",
    es: "Español",
    fr: "Français",
    vi: "Tiếng Việt",
    ms: "Bahasa Melayu",
    id: "Bahasa Indonesia",
    th: "ไทย",
    de: "Deutsch",
    ar: "العربية",
    tr: "Türkçe",
    "zh-CN": "简体中文",
    "zh-TW": "繁體中文",
    "pt-BR": "Português (Brasil)",
  }).map(([value, name]) => named(value, name)),
];

export const PANELS: readonly Panel[] = [
  {
    id: "general",
    titleKey: "ui.settingsGeneral",
    fields: [
      { kind: "toggle", key: "restoreSession", labelKey: "ui.restoreSession" },
      { kind: "toggle", key: "autosave", labelKey: "ui.autosave" },
      { kind: "number", key: "autosaveMs", labelKey: "ui.autosaveMs", min: 500, max: 60000, unit: { key: "ui.unitSeconds", scale: 1000, step: 0.5 } },
      { kind: "toggle", key: "showTextFiles", labelKey: "ui.showTextFiles" },
      { kind: "toggle", key: "versionHistory", labelKey: "ui.versionHistory" },
      { kind: "toggle", key: "telemetry", labelKey: "ui.telemetry" },
      { kind: "toggle", key: "promptDefaultApp", labelKey: "ui.promptDefaultApp" },
      { kind: "text", key: "screenshotShortcut", labelKey: "ui.screenshotShortcut" },
    ],
  },
  {
    id: "editor",
    titleKey: "ui.settingsEditor",
    fields: [
      {
        kind: "choice",
        key: "mode",
        labelKey: "ui.defaultMode",
        choices: [keyed("writing", "ui.modeWriting"), keyed("split", "ui.modeSplit"), keyed("source", "ui.modeSource")],
      },
      { kind: "toggle", key: "immersive", labelKey: "ui.immersive" },
      { kind: "toggle", key: "typewriter", labelKey: "ui.typewriter" },
      { kind: "toggle", key: "focusParagraph", labelKey: "ui.focusParagraph" },
      {
        kind: "choice",
        key: "focusUnit",
        labelKey: "ui.focusUnit",
        choices: [keyed("paragraph", "ui.focusUnitParagraph"), keyed("sentence", "ui.focusUnitSentence")],
      },
      {
        kind: "choice",
        key: "selectionToolbar",
        labelKey: "ui.selectionToolbar",
        choices: [keyed("auto", "ui.selectionToolbarAuto"), keyed("always", "ui.selectionToolbarAlways"), keyed("never", "ui.selectionToolbarNever")],
      },
      { kind: "toggle", key: "tableAutoWidth", labelKey: "ui.tableAutoWidth" },
      { kind: "toggle", key: "sourceWrap", labelKey: "ui.sourceWrap" },
      { kind: "toggle", key: "navigationStrip", labelKey: "ui.navigationStrip" },
      { kind: "toggle", key: "splitFollow", labelKey: "ui.splitFollow" },
      { kind: "toggle", key: "markdownKeysPassThrough", labelKey: "ui.markdownKeysPassThrough", hintKey: "ui.markdownKeysPassThroughHint" },
    ],
  },
  {
    id: "appearance",
    titleKey: "ui.settingsAppearance",
    fields: [
      { kind: "range", key: "displayZoom", labelKey: "ui.displayZoom", min: 50, max: 200, unit: { key: "ui.unitPercent", step: 10 } },
      { kind: "range", key: "sidebarWidth", labelKey: "ui.sidebarWidth", min: 180, max: 520, unit: { key: "ui.unitPixels", step: 10 } },
    ],
  },
  {
    id: "typography",
    titleKey: "ui.settingsTypography",
    fields: [
      { kind: "choice", key: "interfaceFont", labelKey: "ui.interfaceFont", choices: [SYSTEM_FONT, named("noto-sans", "Noto Sans"), named("inter", "Inter")] },
      {
        kind: "choice",
        key: "writingFont",
        labelKey: "ui.writingFont",
        choices: [
          SYSTEM_FONT,
          named("noto-sans", "Noto Sans"),
          named("inter", "Inter"),
          named("noto-serif", "Noto Serif"),
          keyed("mono", "ui.fontMono"),
          named("atkinson", "Atkinson Hyperlegible"),
          named("pretendard", "Pretendard"),
        ],
      },
      { kind: "choice", key: "codeFont", labelKey: "ui.codeFont", choices: [SYSTEM_FONT, named("jetbrains-mono", "JetBrains Mono")] },
      { kind: "range", key: "spacing", labelKey: "ui.spacing", min: 0, max: 8, chosen: "spacingChosen" },
      { kind: "toggle", key: "headingRules", labelKey: "ui.headingRules", chosen: "headingRulesChosen" },
      // The slider's first place, just below the shortest line, is no limit (0).
      {
        kind: "range",
        key: "measure",
        labelKey: "ui.measure",
        min: 59,
        max: 80,
        unit: { key: "ui.unitCharacters", none: { value: 59, key: "ui.measureNone" } },
      },
      { kind: "toggle", key: "hyphenate", labelKey: "ui.hyphenate" },
      { kind: "toggle", key: "invertedMarks", labelKey: "ui.invertedMarks" },
      { kind: "toggle", key: "thaiSegmentation", labelKey: "ui.thaiSegmentation", hintKey: "ui.thaiSegmentationHint" },
      { kind: "toggle", key: "hijriDates", labelKey: "ui.hijriDates" },
    ],
  },
  {
    id: "language",
    titleKey: "ui.language",
    fields: [{ kind: "choice", key: "language", labelKey: "ui.language", choices: LANGUAGE_CHOICES }],
  },
  // The assistant keeps a record of its own: its page has no fields of this one.
  { id: "ai", titleKey: "ui.aiSettings", fields: [] },
];

/**
 * The fields a control's new value changes: the value, with its "chosen" flag when it
 * has one. Null for a number control whose text is no whole number: nothing is sent.
 */
export function fieldChange(field: Field, value: string | boolean): Partial<Settings> | null {
  const fields: Record<string, unknown> = {};
  if (field.kind === "toggle") fields[field.key] = value === true;
  else if (field.kind === "number" || field.kind === "range") {
    const digits = String(value).trim();
    if (!/^\d+(\.\d+)?$/.test(digits)) return null;
    const shown = Number(digits);
    const stored = shown === field.unit?.none?.value ? 0 : Math.round(shown * (field.unit?.scale ?? 1));
    if (!Number.isSafeInteger(stored)) return null;
    fields[field.key] = stored;
  } else fields[field.key] = String(value);
  if ("chosen" in field && field.chosen) fields[field.chosen] = true;
  return fields as Partial<Settings>;
}
