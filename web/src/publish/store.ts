// The publishing of one document: the destinations to pick from, the writer's choice of
// destination, look and picture strategy, the preview of that choice kept up with the
// document (the pages themselves for a long image), the copy, the long image's pages saved
// and the static-site post's form.
import { computed, effect, signal } from "@preact/signals";
import { t } from "../i18n";
import { pageLook, piecesOf, type PageLook, type Pieces } from "../pieces/pieces";
import { CoreError } from "../services/errors";
import { writeHtml, writeText } from "../services/framework";
import type { PresetList, PresetSummary, RecentChoice } from "../services/replies";
import { request } from "../services/request";
import * as docs from "../stores/documents";
import type { LongOptions } from "../services/requests.gen";
import { publishCopy, publishLongImage, publishLongImageSave, publishPreview, type PublishOptions } from "./calls";
import type { Published } from "../services/replies";
import { LONG_DEFAULTS, longOptions } from "./long";
import type { LongImage } from "../services/replies";
import { SiteForm, stem } from "./site";
import { writeTestKit } from "./kit";

export type Strategy = PresetSummary["imageDefault"];

export interface Choice {
  preset: string;
  /** The look among the destination's, null for a destination without looks. */
  theme: string | null;
  imageStrategy: Strategy;
}

/** How long the preview waits after a choice or an edit before it is asked for again. */
const PREVIEW_DELAY_MS = 300;
/** How often a request refused for a revision the core has moved past is sent again. */
const REVISION_TRIES = 3;

/** Whether the destination's output is something to copy, rather than files to save. */
export const copyable = (preset: PresetSummary) => preset.ready && (preset.output === "html" || preset.output === "markdown");

/**
 * The choice for `preset`: the look and strategy of `wanted` where the destination offers
 * them, else its first look and its default strategy.
 */
export function choiceFor(preset: PresetSummary, wanted?: { theme: string | null; imageStrategy: string }): Choice {
  const theme = wanted?.theme && preset.themes.includes(wanted.theme) ? wanted.theme : (preset.themes[0] ?? null);
  const allowed = preset.imageAllowed.find((strategy) => strategy === wanted?.imageStrategy);
  return { preset: preset.id, theme, imageStrategy: allowed ?? preset.imageDefault };
}

/** The choice the dialog opens on: the remembered one when its destination is ready, else the first ready one. */
export function openingChoice(list: PresetList): Choice | null {
  const remembered = (last: RecentChoice | null) => (last ? list.presets.find((preset) => preset.ready && preset.id === last.preset) : undefined);
  const found = remembered(list.last);
  if (found) return choiceFor(found, list.last ?? undefined);
  const first = list.presets.find((preset) => preset.ready);
  return first ? choiceFor(first) : null;
}

/** The texts the destination's copy writes in the interface language: the picture mark and the link list's heading. */
export const labels = () => ({ image: t("ui.publishImageMark"), links: t("ui.publishLinksHeading") });

/** The publish options of `text` at `revision` for `choice`, with the pieces drawn for it. */
export function publishOptions(id: string, revision: number, choice: Choice, pieces: Pieces): PublishOptions {
  return { id, revision, preset: choice.preset, imageStrategy: choice.imageStrategy, theme: choice.theme, ...pieces, labels: labels() };
}

/** Puts a copy on the clipboard: its HTML with the text beside it, or the text alone when it has no HTML. */
export function toClipboard(copy: Published): Promise<null> {
  return copy.html === "" ? writeText(copy.text) : writeHtml(copy.html, copy.text);
}

/** The publish dialog's state for one document. */
export class PublishSession {
  readonly presets = signal<readonly PresetSummary[]>([]);
  readonly choice = signal<Choice | null>(null);
  /** The chosen destination. */
  readonly preset = computed(() => this.presets.value.find((preset) => preset.id === this.choice.value?.preset) ?? null);
  /** The last preview answered for the current choice, and why the last one failed. */
  readonly preview = signal<Published | null>(null);
  readonly failure = signal<unknown>(null);
  readonly copying = signal(false);
  /** The long image's choices, its pages with the scale they were drawn at, and the files its last save wrote. */
  readonly long = signal<LongOptions>(LONG_DEFAULTS);
  readonly pages = signal<(LongImage & { scale: number }) | null>(null);
  readonly saved = signal<readonly string[] | null>(null);
  readonly saving = signal(false);
  readonly site = new SiteForm(new Date());
  private readonly look: PageLook;
  /** The document's language, which its pages are written in. */
  readonly lang: string;
  // The pieces drawn for the last text, drawn again only when the text changes.
  private drawn: { text: string; pieces: Promise<Pieces> } | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  // Answers of previews asked before the latest are passed over.
  private asked = 0;
  private stopWatching: (() => void) | null = null;
  private closed = false;

  constructor(readonly doc: docs.OpenDocument) {
    this.look = pageLook(doc);
    this.lang = this.look.lang;
  }

  /** Reads the destinations and opens on the remembered choice; the preview then follows the document's edits. */
  async load(): Promise<void> {
    const list = await request("publishPresets", { id: this.doc.id });
    if (this.closed) return;
    this.presets.value = list.presets;
    this.site.remember(list.folders);
    this.choice.value = openingChoice(list);
    void this.refresh();
    let first = true;
    this.stopWatching = effect(() => {
      void this.doc.info.value.revision;
      if (!first) this.schedule();
      first = false;
    });
  }

  /** Takes the writer's choice; another destination starts from its own look and default strategy. */
  choose(fields: Partial<Choice>): void {
    const current = this.choice.value;
    if (!current) return;
    const preset = fields.preset !== undefined && fields.preset !== current.preset ? this.presets.value.find((p) => p.id === fields.preset) : undefined;
    this.choice.value = preset ? choiceFor(preset) : { ...current, ...fields };
    this.schedule();
  }

  /** Takes the writer's long-image choices; the pages are drawn again for them. */
  chooseLong(fields: Partial<LongOptions>): void {
    this.long.value = { ...this.long.value, ...fields };
    this.saved.value = null;
    this.schedule();
  }

  /** Asks for the preview again once choices and edits have rested a moment. */
  schedule(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.refresh(), PREVIEW_DELAY_MS);
  }

  /**
   * Asks for the preview of the current choice now, or the pages of a long image; a later
   * ask's answer wins.
   */
  async refresh(): Promise<void> {
    const choice = this.choice.value;
    if (!choice) return;
    const asked = ++this.asked;
    try {
      if (this.preset.value?.output === "image") {
        const long = longOptions(this.long.value);
        const pages = await this.send(choice, (options) => publishLongImage(options, long));
        if (asked !== this.asked) return;
        this.pages.value = { ...pages, scale: long.scale };
      } else {
        const shown = await this.send(choice, publishPreview);
        if (asked !== this.asked) return;
        this.preview.value = shown;
      }
      this.failure.value = null;
    } catch (error) {
      if (asked === this.asked) this.failure.value = error;
    }
  }

  /** Copies the document for the chosen destination and puts it on the clipboard; answers the copy. */
  async copy(): Promise<Published | null> {
    const choice = this.choice.value;
    if (!choice || this.copying.value) return null;
    this.copying.value = true;
    try {
      const copied = await this.send(choice, publishCopy);
      await toClipboard(copied);
      return copied;
    } finally {
      this.copying.value = false;
    }
  }

  /** Saves the long image's pages into `folder` and keeps the paths written. */
  async saveLong(folder: string): Promise<void> {
    const choice = this.choice.value;
    if (!choice || this.saving.value) return;
    this.saving.value = true;
    try {
      const long = longOptions(this.long.value);
      this.saved.value = (await this.send(choice, (options) => publishLongImageSave(options, long, folder))).paths;
    } finally {
      this.saving.value = false;
    }
  }

  /**
   * The name the post's slug is proposed from: the title the destination's preview found,
   * else the file's name without its extension.
   */
  postTitle(): string {
    return this.preview.value?.title ?? stem(this.doc.info.value.path);
  }

  /** Writes the static-site post, replacing files already there only with `replace`. */
  writePost(replace: boolean): Promise<void> {
    const choice = this.choice.value;
    if (!choice) return Promise.resolve();
    return this.site.write(this.postTitle(), replace, (call) => this.send(choice, call));
  }

  /** Writes the paste-test kit into a new folder inside `folder`. */
  testKit(folder: string) {
    return writeTestKit(this.look, labels(), folder);
  }

  /** The dialog goes away: the preview no longer follows the document. */
  close(): void {
    this.closed = true;
    clearTimeout(this.timer);
    this.stopWatching?.();
    this.asked++;
  }

  private pieces(text: string): Promise<Pieces> {
    if (this.drawn?.text !== text) this.drawn = { text, pieces: piecesOf(text, this.look, "png") };
    return this.drawn.pieces;
  }

  // Sends `call` for `choice` after the document's earlier edits, at the revision they made;
  // a refusal for a revision the core has since moved past is sent again at the new one.
  private async send<T>(choice: Choice, call: (options: PublishOptions) => Promise<T>): Promise<T> {
    for (let tries = 1; ; tries++) {
      try {
        return await docs.after(this.doc, async (revision) => {
          const pieces = await this.pieces(this.doc.queue?.confirmed.toString() ?? "");
          return call(publishOptions(this.doc.id, revision, choice, pieces));
        });
      } catch (error) {
        if (!(error instanceof CoreError && error.code === "Revision") || tries === REVISION_TRIES) throw error;
      }
    }
  }
}
