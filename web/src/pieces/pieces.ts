// What the page adds to a page the core builds from a document, for an export, a printout
// or a copy for publishing alike: its drawings (coloured code, typeset formulas, diagrams),
// the texts it writes in the interface language, and the window's look.
import { catalogue, t } from "../i18n";
import type { Diagram, Formula, Highlighted } from "../services/requests.gen";
import type * as docs from "../stores/documents";
import { settings } from "../stores/settings";
import { drawingsOf, MATH_STYLE } from "./drawings";

/** What the page adds to every page of a document: texts in the interface language and its look. */
export interface PageLook {
  lang: string;
  alerts: Record<string, string>;
  notes: string;
  palette: Record<string, string>;
  spacing?: number;
  headingRules?: boolean;
  invertedMarks?: boolean;
}

/** The pieces of one page: the look, and the drawings with the formulas' style when there are any. */
export interface Pieces extends PageLook {
  highlight: Highlighted[];
  math: Formula[];
  mathStyle: string;
  diagrams: Diagram[];
}

// The window's colours the page takes, by the page's own names for them.
const PAGE_COLOURS: Readonly<Record<string, string>> = {
  ink: "kb-text",
  "ink-faint": "kb-muted",
  surface: "kb-bg",
  "prose-link": "kb-accent",
  "prose-line": "kb-border",
  "code-bg": "kb-code-bg",
};

/** The colours the window shows now, under the page's names; those it does not set are left out. */
export function paletteOf(style: Pick<CSSStyleDeclaration, "getPropertyValue">): Record<string, string> {
  const palette: Record<string, string> = {};
  for (const [token, variable] of Object.entries(PAGE_COLOURS)) {
    const value = style.getPropertyValue(`--${variable}`).trim();
    if (value) palette[token] = value;
  }
  return palette;
}

/** The language a document is written in: its own tag, else the interface's. */
export const documentLanguage = (doc: docs.OpenDocument) => doc.info.value.language ?? catalogue.value.language;

/** The look of `doc`'s pages now; the settings' choices are left to the core while no record was read. */
export function pageLook(doc: docs.OpenDocument): PageLook {
  const record = settings.value;
  return {
    lang: documentLanguage(doc),
    alerts: { note: t("ui.alertNote"), tip: t("ui.alertTip"), important: t("ui.alertImportant"), warning: t("ui.alertWarning"), caution: t("ui.alertCaution") },
    notes: t("ui.exportNotes"),
    palette: paletteOf(getComputedStyle(document.body)),
    ...(record ? { spacing: record.spacing, headingRules: record.headingRules, invertedMarks: record.invertedMarks } : {}),
  };
}

/**
 * The pieces of a page of the Markdown `text` with `look`: the diagrams in the `form` the
 * page takes and, unless `diagramsOnly` (a word processor's file), the coloured code and the
 * formulas.
 */
export async function piecesOf(text: string, look: PageLook, form: "svg" | "png", diagramsOnly = false): Promise<Pieces> {
  const all = await drawingsOf(text, form);
  const drawn = diagramsOnly ? { highlight: [], math: [], diagrams: all.diagrams } : all;
  return { ...look, ...drawn, mathStyle: drawn.math.length > 0 ? MATH_STYLE : "" };
}
