// The formats a document exports to, what each one asks of the writer, and the file the save
// chooser suggests for it.
import type { DocumentInfo } from "../services/replies";

export type Format = "html" | "pdf" | "png" | "docx" | "hwpx";

export interface FormatInfo {
  format: Format;
  /** The file name's extension the core requires, without the dot. */
  extension: string;
  labelKey: string;
  /** A word processor's file: it takes an export template, and no drawings of the page's. */
  word: boolean;
  /** A paged file: it takes the paper, the margins and the page choices. */
  paged: boolean;
  /** Whether it may be set in vertical lines, where the document's language allows. */
  vertical: boolean;
}

/** In the order the dialog lists them. */
export const FORMATS: readonly FormatInfo[] = [
  { format: "html", extension: "html", labelKey: "ui.exportHtml", word: false, paged: false, vertical: true },
  { format: "pdf", extension: "pdf", labelKey: "ui.exportPdf", word: false, paged: true, vertical: true },
  { format: "png", extension: "png", labelKey: "ui.exportPng", word: false, paged: false, vertical: false },
  { format: "docx", extension: "docx", labelKey: "ui.exportDocx", word: true, paged: false, vertical: false },
  { format: "hwpx", extension: "hwpx", labelKey: "ui.exportHwpx", word: true, paged: false, vertical: false },
];

export function formatInfo(format: Format): FormatInfo {
  return FORMATS.find((info) => info.format === format) ?? FORMATS[0]!;
}

/** The margins the core accepts, in millimetres, both included. */
export const MARGIN_MM = { min: 5, max: 50, initial: 20 } as const;

/** Whether `mm` is a margin the core takes. */
export const marginAccepted = (mm: number) => Number.isFinite(mm) && mm >= MARGIN_MM.min && mm <= MARGIN_MM.max;

/**
 * The file the save chooser suggests: the document's name with the format's extension in
 * place of its own, beside the document's file, else in `folder` (the workspace) when there
 * is one, else the bare name.
 */
export function suggestedPath(info: Pick<DocumentInfo, "name" | "path">, extension: string, folder: string | null): string {
  const dot = info.name.lastIndexOf(".");
  const stem = dot > 0 ? info.name.slice(0, dot) : info.name;
  const name = `${stem}.${extension}`;
  const beside = info.path === null ? folder : info.path.slice(0, Math.max(info.path.lastIndexOf("/"), 0)) || "/";
  return beside === null ? name : `${beside.replace(/\/$/, "")}/${name}`;
}
