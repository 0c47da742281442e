// The export and print of one document: the writer's choices, the templates to pick from,
// the request each job starts with, and the one job the dialog holds. A new job releases
// the one before it, and closing releases the last.
import { computed, signal, type Signal } from "@preact/signals";
import { t } from "../i18n";
import { documentLanguage, pageLook, piecesOf, type PageLook } from "../pieces/pieces";
import type { TemplateSummary } from "../services/replies";
import { request } from "../services/request";
import type { Requests } from "../services/requests.gen";
import * as docs from "../stores/documents";
import { change, settings } from "../stores/settings";
import { rules } from "../typography/rules";
import { formatInfo, MARGIN_MM, type Format } from "./formats";
import { ConversionJob } from "./job";

export type ExportInput = Extract<Requests["convert"]["input"], { kind: "export" }>;

export interface Choices {
  format: Format;
  /** An export template's id, or "default" for none. */
  template: string;
  marginMm: number;
  letter: boolean;
  pageNumbers: boolean;
  breakBeforeH1: boolean;
  bookmarks: boolean;
  vertical: boolean;
}

/**
 * The input of an export of `text` at `revision` to `path` (none: the preview of a PDF),
 * with the drawings its format takes: a word processor's file gets only the diagrams, as
 * pictures.
 */
export async function exportInput(id: string, revision: number, text: string, choices: Choices, path: string | null, look: PageLook): Promise<ExportInput> {
  const info = formatInfo(choices.format);
  const { mathStyle, ...pieces } = await piecesOf(text, look, info.word ? "png" : "svg", info.word);
  return {
    kind: "export",
    id,
    revision,
    ...(path === null ? {} : { path }),
    format: choices.format,
    letter: choices.letter,
    margin_mm: choices.marginMm,
    pageNumbers: choices.pageNumbers,
    breakBeforeH1: choices.breakBeforeH1,
    bookmarks: choices.bookmarks,
    // A word processor's file names a picture it holds no bytes of by the interface's word.
    ...(info.word ? { template: choices.template, picture: t("ui.pictureName") } : {}),
    ...pieces,
    math_style: mathStyle,
    vertical: choices.vertical && info.vertical,
  };
}

/** The input of a printout of `text` at `revision`: the page's drawings, the usual margin, no palette. */
export async function printInput(id: string, revision: number, text: string, look: PageLook): Promise<ExportInput> {
  const { mathStyle, palette: _palette, ...pieces } = await piecesOf(text, look, "svg");
  return {
    kind: "export",
    id,
    revision,
    format: "print",
    margin_mm: MARGIN_MM.initial,
    pageNumbers: false,
    breakBeforeH1: false,
    bookmarks: true,
    ...pieces,
    math_style: mathStyle,
  };
}

/** Whether the rules of language `lang` allow vertical lines. */
export const verticalAllowed = (lang: string) => (rules(lang) as { vertical?: boolean } | undefined)?.vertical === true;

/** Starts `input` once the document's earlier edits are answered, at the revision they made. */
function startJob(doc: docs.OpenDocument, input: (revision: number, text: string) => Promise<ExportInput>): ConversionJob {
  return new ConversionJob(() =>
    docs.after(doc, async (revision) => request("convert", { input: await input(revision, doc.queue?.confirmed.toString() ?? "") })),
  );
}

/**
 * The language a template or document tag is matched by: a Chinese tag by its script
 * (Traditional where it names it or one of the regions that write it), any other by its first
 * subtag.
 */
export function matchedLanguage(tag: string): string {
  const lower = tag.toLowerCase();
  if (!lower.startsWith("zh")) return lower.split(/[-_]/)[0] ?? lower;
  return ["hant", "-tw", "-hk", "-mo"].some((mark) => lower.includes(mark)) ? "zh-hant" : "zh-hans";
}

/** The templates whose language matches `lang` first, then the others, each in the list's order. */
export function matchingFirst(templates: readonly TemplateSummary[], lang: string): TemplateSummary[] {
  const wanted = matchedLanguage(lang);
  const matches = (template: TemplateSummary) => matchedLanguage(template.lang) === wanted;
  return [...templates.filter(matches), ...templates.filter((template) => !matches(template))];
}

/** The export dialog's state for one document. */
export class ExportSession {
  readonly choices: Signal<Choices>;
  readonly templates = signal<readonly TemplateSummary[]>([]);
  readonly job = signal<ConversionJob | null>(null);
  /** Whether the job is a PDF's preview, whose file is the core's own until the job goes. */
  readonly preview = signal(false);
  /** Whether the job the dialog holds is still at work. */
  readonly busy = computed(() => {
    const state = this.job.value?.state.value;
    return state === "starting" || state === "running";
  });
  readonly lang: string;

  constructor(readonly doc: docs.OpenDocument) {
    this.lang = documentLanguage(doc);
    const record = settings.value;
    this.choices = signal<Choices>({
      format: "html",
      template: record?.exportTemplates[this.lang] ?? "default",
      marginMm: MARGIN_MM.initial,
      letter: false,
      pageNumbers: false,
      breakBeforeH1: false,
      bookmarks: true,
      vertical: record?.exportVertical[this.lang] ?? false,
    });
  }

  /** Reads the export templates; a failure leaves the list empty, with "no template" to pick. */
  async loadTemplates(): Promise<void> {
    const listed = await request("exportTemplates", {});
    this.templates.value = matchingFirst(listed, this.lang);
    const chosen = this.choices.value.template;
    if (chosen !== "default" && !listed.some((template) => template.id === chosen)) this.choose({ template: "default" });
  }

  /** Takes the writer's choice; a template and vertical lines are remembered for the document's language. */
  choose(fields: Partial<Choices>): void {
    this.choices.value = { ...this.choices.value, ...fields };
    const record = settings.value;
    if (!record) return;
    if (fields.template !== undefined && record.exportTemplates[this.lang] !== fields.template) {
      void change({ exportTemplates: { ...record.exportTemplates, [this.lang]: fields.template } }).catch(() => undefined);
    }
    if (fields.vertical !== undefined && (record.exportVertical[this.lang] ?? false) !== fields.vertical) {
      void change({ exportVertical: { ...record.exportVertical, [this.lang]: fields.vertical } }).catch(() => undefined);
    }
  }

  /** Exports to `path`, or without one, for a PDF, opens its preview; the job before is released. */
  start(path: string | null): ConversionJob {
    this.job.value?.release();
    const choices = this.choices.value;
    const look = pageLook(this.doc);
    const job = startJob(this.doc, (revision, text) => exportInput(this.doc.id, revision, text, choices, path, look));
    this.job.value = job;
    this.preview.value = path === null;
    return job;
  }

  cancel(): void {
    this.job.value?.cancel();
  }

  /** The dialog goes away: its job is released. */
  close(): void {
    this.job.value?.release();
  }
}

/** Prints the document through the system's print panel; the job ends when the panel is answered. */
export function startPrint(doc: docs.OpenDocument): ConversionJob {
  const look = pageLook(doc);
  return startJob(doc, (revision, text) => printInput(doc.id, revision, text, look));
}
