// The replies of "publishPreview" and "publishCopy", as the core writes them.
export type PublishedImage = {
  alt: string;
  bytes: number;
  index: number;
  mime: string | null;
  placement: "embedded" | "step" | "url" | "missing";
  src: string;
  step: number | null;
};
export type Loss = {
  count: number;
  detail: string | null;
  kind:
    | "styleDropped"
    | "linksFootnotes"
    | "linksText"
    | "headingsCollapsed"
    | "tablesText"
    | "tablesImage"
    | "codeMono"
    | "codeText"
    | "codeImage"
    | "inlineCodeText"
    | "mathMathml"
    | "mathText"
    | "mathImage"
    | "footnotesInline"
    | "footnotesDropped"
    | "footnotesEndnotes"
    | "tasksGlyph"
    | "alertsQuote"
    | "alertsText"
    | "rubyParens"
    | "rubyBase"
    | "imagesSteps"
    | "imagesRemote"
    | "imagesMissing";
};
export type Check = {
  kind:
    | "noTitle"
    | "titleLength"
    | "digest"
    | "images"
    | "imageBytes"
    | "imagePixels"
    | "imageType"
    | "externalLinks"
    | "externalLinksNotes"
    | "textLength"
    | "size"
    | "aiDeclaration";
  level: "warning" | "info";
  limit: number | null;
  number?: number;
  text?: string;
  value: number;
};
export type Published = {
  html: string;
  images: PublishedImage[];
  losses: Loss[];
  preflight: Check[];
  preset: string;
  strategy: "embed" | "steps" | "keep-url";
  text: string;
  title: string | null;
};
