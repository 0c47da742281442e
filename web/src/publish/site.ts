// The static-site post: the name, date and place the dialog proposes for it, and the form
// that keeps one site folder per generator and asks before a post already there is replaced.
import { signal, type Signal } from "@preact/signals";
import type { SiteOptions } from "../services/requests.gen";
import { publishSiteWrite, type PublishOptions } from "./calls";
import type { SiteWritten } from "../services/replies";

type SiteGenerator = SiteOptions["generator"];
export const GENERATORS: readonly SiteGenerator[] = ["hugo", "jekyll", "astro", "hexo"];
/** The generators' names, which are the same in every language. */
export const GENERATOR_NAMES: Readonly<Record<SiteGenerator, string>> = { hugo: "Hugo", jekyll: "Jekyll", astro: "Astro", hexo: "Hexo" };

/** The longest slug proposed, in UTF-16 code units. */
const SLUG_UNITS = 80;

/**
 * The slug proposed for a post titled `title`: its compatibility form in lower case, every
 * run of anything but letters, digits, spaces and hyphens a space, the runs of spaces and
 * hyphens between words one hyphen, at most 80 units without a pair cut in half, no hyphen
 * at the end; "post" when nothing is left.
 */
export function proposeSlug(title: string): string {
  const words = title
    .normalize("NFKC")
    .toLowerCase()
    .replace(/[^\p{L}\p{Nd}\s-]+/gu, " ")
    .trim()
    .replace(/[\s-]+/gu, "-");
  const cut = words.slice(0, SLUG_UNITS).replace(/[\uD800-\uDBFF]$/, "");
  return cut.replace(/-+$/, "") || "post";
}

/** The file name of `path` without its extension; empty for no path. */
export function stem(path: string | null): string {
  const name = path?.slice(path.lastIndexOf("/") + 1) ?? "";
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** `day` as YYYY-MM-DD in the computer's time zone. */
export function localDate(day: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}`;
}

/** Where the generator keeps the post, relative to the site's folder. */
export function postPath(generator: SiteGenerator, slug: string, date: string, draft: boolean): string {
  switch (generator) {
    case "hugo":
      return `content/posts/${slug}/index.md`;
    case "jekyll":
      return draft ? `_drafts/${slug}.md` : `_posts/${date}-${slug}.md`;
    case "astro":
      return `src/content/blog/${slug}.md`;
    case "hexo":
      return draft ? `source/_drafts/${slug}.md` : `source/_posts/${slug}.md`;
  }
}

/** The static-site post's form: its choices, the question about files in the way and the post written. */
export class SiteForm {
  readonly generator = signal<SiteGenerator>("hugo");
  /** The site folder of each generator, starting from those written to before. */
  readonly folders = signal<Readonly<Record<string, string>>>({});
  /** The slug the writer typed; null while the proposed one stands. */
  readonly slug = signal<string | null>(null);
  readonly date: Signal<string>;
  readonly draft = signal(false);
  /** The post's files already in the site, while the dialog asks whether to replace them. */
  readonly existing = signal<readonly string[] | null>(null);
  readonly written = signal<SiteWritten | null>(null);
  readonly writing = signal(false);

  constructor(today: Date) {
    this.date = signal(localDate(today));
  }

  /** Starts from the folders written to before, on the first generator that has one. */
  remember(folders: Readonly<Record<string, string>>): void {
    this.folders.value = folders;
    this.generator.value = GENERATORS.find((generator) => Object.hasOwn(folders, generator)) ?? "hugo";
  }

  /** The folder of the chosen generator; empty when none is chosen yet. */
  folder(): string {
    return this.folders.value[this.generator.value] ?? "";
  }

  setFolder(path: string): void {
    this.folders.value = { ...this.folders.value, [this.generator.value]: path };
    this.changed();
  }

  /** Takes the writer's choices. */
  choose(fields: { generator?: SiteGenerator; slug?: string; date?: string; draft?: boolean }): void {
    if (fields.generator !== undefined) this.generator.value = fields.generator;
    if (fields.slug !== undefined) this.slug.value = fields.slug;
    if (fields.date !== undefined) this.date.value = fields.date;
    if (fields.draft !== undefined) this.draft.value = fields.draft;
    this.changed();
  }

  /** Any change of the choices drops the question and the last post's report. */
  changed(): void {
    this.existing.value = null;
    this.written.value = null;
  }

  /** The slug sent: the typed one trimmed, else the one proposed from `title`. */
  slugFor(title: string): string {
    return this.slug.value?.trim() ?? proposeSlug(title);
  }

  /**
   * Writes the post for `title` through `send`, which adds the publish options: without
   * `replace`, files already in the site stop it and are listed to ask about.
   */
  async write(title: string, replace: boolean, send: <T>(call: (options: PublishOptions) => Promise<T>) => Promise<T>): Promise<void> {
    if (this.writing.value) return;
    this.writing.value = true;
    this.changed();
    const site: SiteOptions = {
      generator: this.generator.value,
      folder: this.folder(),
      slug: this.slugFor(title),
      date: this.date.value.trim(),
      draft: this.draft.value,
      replace,
    };
    try {
      const reply = await send((options) => publishSiteWrite(options, site));
      if ("exists" in reply) this.existing.value = reply.exists;
      else this.written.value = reply;
    } finally {
      this.writing.value = false;
    }
  }
}
