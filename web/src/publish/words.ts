// The losses and the preflight checks of a copy in the interface language: one text for each
// kind, its counts and limits written the language's way and its sizes in its units.
import { t } from "../i18n";
import { byteSize, numeral } from "../i18n/plural";
import type { Check, Loss, Published } from "../services/replies";

const LOSSES: Readonly<Record<Loss["kind"], string>> = {
  styleDropped: "ui.publishLossStyleDropped",
  linksFootnotes: "ui.publishLossLinksFootnotes",
  linksText: "ui.publishLossLinksText",
  headingsCollapsed: "ui.publishLossHeadingsCollapsed",
  tablesText: "ui.publishLossTablesText",
  tablesImage: "ui.publishLossTablesImage",
  codeMono: "ui.publishLossCodeMono",
  codeText: "ui.publishLossCodeText",
  codeImage: "ui.publishLossCodeImage",
  inlineCodeText: "ui.publishLossInlineCodeText",
  mathMathml: "ui.publishLossMathMathml",
  mathText: "ui.publishLossMathText",
  mathImage: "ui.publishLossMathImage",
  footnotesInline: "ui.publishLossFootnotesInline",
  footnotesDropped: "ui.publishLossFootnotesDropped",
  footnotesEndnotes: "ui.publishLossFootnotesEndnotes",
  tasksGlyph: "ui.publishLossTasksGlyph",
  alertsQuote: "ui.publishLossAlertsQuote",
  alertsText: "ui.publishLossAlertsText",
  rubyParens: "ui.publishLossRubyParens",
  rubyBase: "ui.publishLossRubyBase",
  imagesSteps: "ui.publishLossImagesSteps",
  imagesRemote: "ui.publishLossImagesRemote",
  imagesMissing: "ui.publishLossImagesMissing",
};

/** What a loss changes, with how often; its detail (a style rule, say) is shown beside it as written. */
export const lossText = (loss: Loss) => t(LOSSES[loss.kind], { count: numeral(loss.count) });

// Each check's text, and which of its amounts are sizes in bytes.
const CHECKS: Readonly<Record<Check["kind"], { key: string; bytes?: { value?: boolean; limit?: boolean } }>> = {
  noTitle: { key: "ui.publishCheckNoTitle" },
  titleLength: { key: "ui.publishCheckTitleLength" },
  digest: { key: "ui.publishCheckDigest" },
  images: { key: "ui.publishCheckImages", bytes: { limit: true } },
  imageBytes: { key: "ui.publishCheckImageBytes", bytes: { limit: true } },
  imagePixels: { key: "ui.publishCheckImagePixels" },
  imageType: { key: "ui.publishCheckImageType" },
  externalLinks: { key: "ui.publishCheckExternalLinks" },
  externalLinksNotes: { key: "ui.publishCheckExternalLinksNotes" },
  textLength: { key: "ui.publishCheckTextLength" },
  size: { key: "ui.publishCheckSize", bytes: { value: true, limit: true } },
  aiDeclaration: { key: "ui.publishCheckAiDeclaration" },
};

/** What a check found, its amounts filled in; a size over the destination's limit has a text of its own. */
export function checkText(check: Check): string {
  const { key, bytes } = CHECKS[check.kind];
  const amount = (value: number, isSize: boolean | undefined) => (isSize ? byteSize(value) : numeral(value));
  const params: Record<string, string> = { value: amount(check.value, bytes?.value) };
  if (check.limit !== null) params["limit"] = amount(check.limit, bytes?.limit);
  if (check.number !== undefined && check.number !== null) params["number"] = numeral(check.number);
  // Isolated, so that a summary in another direction keeps its own order inside the sentence.
  if (check.text !== undefined && check.text !== null) params["text"] = `\u2068${check.text}\u2069`;
  return t(check.kind === "size" && check.limit !== null ? "ui.publishCheckSizeOver" : key, params);
}

/** The word for a check's level. */
export const levelText = (check: Check) => t(check.level === "warning" ? "ui.publishWarning" : "ui.publishInfo");

const STRATEGIES: Readonly<Record<Published["strategy"], string>> = {
  embed: "ui.publishImagesEmbed",
  steps: "ui.publishImagesSteps",
  "keep-url": "ui.publishImagesKeepUrl",
};

/** How pictures travel with the copy, in words. */
export const strategyText = (strategy: Published["strategy"]) => t(STRATEGIES[strategy]);

const LOOKS: Readonly<Record<string, string>> = {
  simple: "ui.publishLookSimple",
  ink: "ui.publishLookInk",
  teal: "ui.publishLookTeal",
  orange: "ui.publishLookOrange",
  night: "ui.publishLookNight",
};

/** A look's name in the interface language; a look this page does not know keeps the core's name for it. */
export const lookText = (look: string) => (Object.hasOwn(LOOKS, look) ? t(LOOKS[look] as string) : look);
