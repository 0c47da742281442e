// A fake core behind the bridge for tests: documents as plain texts with revisions, edit
// batches checked as the core checks them, and every call logged. `hold` makes calls of a
// kind wait until the test lets them go, to see what the page does meanwhile. It answers
// through the types the core's declarations give (requests.gen.ts, replies.ts).
import { deliver, type Bridge, type Payload } from "../services/bridge";
import type { CoreErrorValue, Message } from "../services/errors";
import type {
  AiSettings,
  AiUpdate,
  Block,
  Catalog,
  Chunk,
  Comparison,
  ConversionProgress,
  DefaultAppStatus,
  DocumentInfo,
  Entry,
  FileStatus,
  ImageAsset,
  Plan,
  PresetList,
  RecentEntry,
  Replies,
  Theme,
  Version,
} from "../services/replies";
import type { Action, Change, Config, Input, Options, Query, RequestKind, Requests, Settings, Span, TextSegment } from "../services/requests.gen";
import type { LongImage, LongImageSaved, Published, PublishedImage, SiteExists, SiteWritten, TestKit } from "../services/replies";

/** The fake's answer to each kind of request it knows: the core's reply to it. */
type Arms = { [K in keyof Replies & RequestKind]?: (request: Requests[K]) => Replies[K] };

/** The publishing kinds whose replies the request map does not type yet, with theirs. */
interface PublishArms {
  publishPreview(request: Options): Published;
  publishCopy(request: Options): Published;
  clipboardImage(request: Requests["clipboardImage"]): string;
  publishLongImage(request: Requests["publishLongImage"]): LongImage;
  publishLongImageSave(request: Requests["publishLongImageSave"]): LongImageSaved;
  publishSiteWrite(request: Requests["publishSiteWrite"]): SiteExists | SiteWritten;
  publishTestKit(request: Requests["publishTestKit"]): TestKit;
}

// Where each site generator keeps a post and its pictures, as the core lays them out.
const SITE_LAYOUTS: Readonly<
  Record<Requests["publishSiteWrite"]["site"]["generator"], (slug: string, date: string, draft: boolean) => { post: string; images: string }>
> = {
  hugo: (slug) => ({ post: `content/posts/${slug}/index.md`, images: `content/posts/${slug}` }),
  jekyll: (slug, date, draft) => ({ post: draft ? `_drafts/${slug}.md` : `_posts/${date}-${slug}.md`, images: `assets/images/${slug}` }),
  astro: (slug) => ({ post: `src/content/blog/${slug}.md`, images: `public/images/${slug}` }),
  hexo: (slug, _date, draft) => ({ post: `source/${draft ? "_drafts" : "_posts"}/${slug}.md`, images: `source/images/${slug}` }),
};

// Pages of a long image for each shape, width to height; a whole image is one page.
const LONG_SHAPES: Readonly<Record<Requests["publishLongImage"]["long"]["ratio"], number>> = {
  whole: 0,
  "3:4": 4 / 3,
  "9:16": 16 / 9,
  "1:1": 1,
  "2.35:1": 1 / 2.35,
};

type Preset = PresetList["presets"][number];
const preset = (id: string, nameKey: string, output: Preset["output"], allowed: Preset["imageAllowed"], width: number, themes: string[] = []): Preset => ({
  id,
  nameKey,
  ready: true,
  imageDefault: allowed[0] as Preset["imageDefault"],
  imageAllowed: allowed,
  output,
  themes,
  width,
});

/** The destinations as the core lists them, in their order; each one's default strategy is its first. */
export const PRESETS: readonly Preset[] = [
  preset("wechat", "ui.publishWechat", "html", ["steps", "keep-url"], 677, ["simple", "ink", "teal", "orange", "night"]),
  preset("zhihu", "ui.publishZhihu", "html", ["embed", "steps", "keep-url"], 690),
  preset("gdocs", "ui.publishGdocs", "html", ["embed", "steps", "keep-url"], 816),
  preset("notion", "ui.publishNotion", "markdown", ["steps", "keep-url"], 708),
  preset("word-mail", "ui.publishWordMail", "html", ["embed", "steps", "keep-url"], 816),
  preset("long-image", "ui.publishLongImage", "image", ["embed"], 750),
  preset("static-site", "ui.publishStaticSite", "files", ["embed"], 816),
];

/** A 1×1 PNG picture, in base64. */
export const DOT_PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

interface FakeDocument {
  id: string;
  path: string | null;
  text: string;
  revision: number;
  savedRevision: number;
}

export interface Call {
  cmd: string;
  request?: Record<string, unknown> & { type: string };
  args?: Record<string, unknown>;
}

const localized = (key: string, labels?: Record<string, string>, values?: Record<string, string>): CoreErrorValue => ({
  code: "Localized",
  message: { key, ...(labels ? { labels } : {}), ...(values ? { values } : {}) } satisfies Message,
});

/** The core's default settings record, field by field. */
export const DEFAULT_SETTINGS: Settings = {
  language: "auto",
  restoreSession: true,
  autosave: true,
  autosaveMs: 1500,
  displayZoom: 100,
  mode: "writing",
  immersive: true,
  typewriter: false,
  focusParagraph: false,
  focusUnit: "paragraph",
  measure: 0,
  tableAutoWidth: true,
  hyphenate: false,
  invertedMarks: true,
  thaiSegmentation: true,
  markdownKeysPassThrough: false,
  hijriDates: false,
  sourceWrap: true,
  selectionToolbar: "auto",
  navigationStrip: true,
  splitFollow: true,
  sidebarWidth: 260,
  spacing: 2,
  spacingChosen: false,
  headingRules: false,
  headingRulesChosen: false,
  interfaceFont: "system",
  writingFont: "system",
  codeFont: "system",
  promptDefaultApp: true,
  defaultAppAskedAt: 0,
  showTextFiles: false,
  theme: "paper",
  themeLight: "paper",
  themeDark: "night",
  themeChosen: false,
  telemetry: true,
  versionHistory: true,
  screenshotShortcut: "Control+Alt+S",
  shortcuts: {},
  exportTemplates: {},
  exportVertical: {},
};

// Two of the core's checks on a stored record, enough to see refusals.
function refusal(record: Settings): unknown {
  if (!["auto", "en", "ar", "de"].includes(record.language)) return localized("backend.invalid", { subject: "ui.language" });
  if (record.autosaveMs < 500 || record.autosaveMs > 60000) return localized("backend.invalid", { subject: "backend.settings" });
  return null;
}

/** The assistant's settings as the core starts with them. */
export const DEFAULT_AI: AiSettings = {
  enabled: false,
  provider: "openai",
  model: "",
  customBaseUrl: "",
  showAuthorship: true,
  proxy: { mode: "system", scheme: "http", host: "", port: 0, username: "" },
  barLimit: 4,
  hasKey: {},
  hasProxyPassword: false,
  actions: [],
};

/** One conversion job; the test moves its progress along and ends it. */
export interface FakeConversion {
  id: string;
  input: Requests["convert"]["input"];
  progress: ConversionProgress;
}

/** One job of the assistant; the test streams its answer and ends it. */
export interface FakeJob {
  id: string;
  input: Input;
  answer: string;
  state: AiUpdate["state"];
  error: AiUpdate["error"];
}

export class FakeCore implements Bridge {
  readonly label: string;
  readonly calls: Call[] = [];
  readonly docs = new Map<string, FakeDocument>();
  readonly disk = new Map<string, string>();
  /** Paths another window owns. */
  readonly elsewhere = new Map<string, string>();
  settings: Settings | null = null;
  /** Whether this process started without stored settings; it stays so after "configure". */
  firstRun = true;
  /** Whether registering the screenshot shortcut succeeds. */
  shortcutFree = true;
  /** Files opened as paged documents. */
  readonly paged = new Set<string>();
  /** Pictures as data URLs by the link that names them. */
  readonly images = new Map<string, string>();
  /** The file-system events the core has queued. */
  readonly events: Array<{ sequence: number; paths: string[]; error: string | null }> = [];
  /** Unsaved texts by recovery id. */
  readonly recoveries = new Map<string, { path: string | null; text: string }>();
  readonly recent: RecentEntry[] = [];
  /** The themes folder's listing. */
  themes: Theme[] = [];
  /** The answers of "defaultApp", one a call; the last one repeats. */
  defaultApp: DefaultAppStatus[] = [{ supported: true, isDefault: false, textDefault: false, refused: false }];
  /** The difference "gitReview" answers, from a repository; null outside of one. */
  gitDiff: string | null = null;
  /** File statuses by document id; a document not named here is "ready" with token "t". */
  readonly statuses = new Map<string, FileStatus>();
  /** The units a "diskChunk" answers at most, and where the disk version seems to end. */
  diskChunkUnits = 262_144;
  diskEndsAt = Number.POSITIVE_INFINITY;
  /** Prepared disk versions by document id. */
  readonly snapshots = new Map<string, { token: string; text: string; revision: number }>();
  /** Stored versions, newest last, with their texts and the path they belong to. */
  readonly versions: Array<Version & { path: string; text: string; spans: Span[] }> = [];
  /** The authorship spans each edit carried, by document id. */
  readonly authorship = new Map<string, Span[]>();
  /** Documents whose stored spans were dropped at open: the next authorship request says so, once. */
  readonly cleared = new Set<string>();

  /** The workspace's files and folders by path, each folder's entries in listing order. */
  readonly folders = new Map<string, Entry[]>();
  workspace: string | null = null;
  /** The searches started, newest last; each ends when the test settles it. */
  readonly searches: FakeSearch[] = [];
  /** The ids that "cancelSearch" named. */
  readonly cancelled: string[] = [];
  /** The pictures stored for each document, by file name, oldest first. */
  readonly assets = new Map<string, string[]>();
  /** The clipboard's picture as PNG base64, or null when it holds none. */
  clipboardPicture: string | null = null;
  /** The PNG files put on the clipboard, oldest first. */
  readonly clipboardWrites: Uint8Array[] = [];
  /** The assistant's record, and the secrets it was given (which it never sends back). */
  ai: AiSettings = structuredClone(DEFAULT_AI);
  readonly keys = new Map<string, string>();
  proxyPassword = "";
  aiCatalog: Catalog = { version: 1, updated: "2026-01-01", providers: {} };
  /** Every job started, by id; a released one leaves the map. */
  readonly jobs = new Map<string, FakeJob>();
  /** The destinations and the remembered choice "publishPresets" answers. */
  publishing: PresetList = { presets: structuredClone([...PRESETS]), last: null, folders: {} };
  /** Every conversion started, by id; a released or accepted one leaves the map. */
  readonly conversions = new Map<string, FakeConversion>();
  private held = new Map<string, Array<() => void>>();
  private holding = new Set<string>();
  private nextId = 1;

  constructor(label = "main") {
    this.label = label;
  }

  /** Calls of `kind` wait from now on until `release`. */
  hold(kind: string): void {
    this.holding.add(kind);
  }

  /** Lets the waiting calls of `kind` go, oldest first, and stops holding new ones. */
  release(kind: string): void {
    this.holding.delete(kind);
    for (const go of this.held.get(kind) ?? []) go();
    this.held.delete(kind);
  }

  waiting(kind: string): number {
    return this.held.get(kind)?.length ?? 0;
  }

  requests(kind?: string): Array<Record<string, unknown> & { type: string }> {
    return this.calls.flatMap((c) => (c.request && (!kind || c.request.type === kind) ? [c.request] : []));
  }

  /** The core takes a text the page did not send (an adopted disk version, say). */
  replaceText(id: string, text: string): void {
    const doc = this.doc(id);
    doc.text = text;
    doc.revision++;
  }

  async invoke(cmd: string, payload: Payload): Promise<unknown> {
    const args = "args" in payload ? payload.args : {};
    if (cmd === "search") {
      this.calls.push({ cmd, args });
      if (this.workspace === null) throw localized("ui.searchNeedsWorkspace");
      return new Promise((resolve, reject) => {
        const channel = (args["channel"] as { __CHANNEL__: number }).__CHANNEL__;
        this.searches.push({
          id: args["id"] as string,
          query: args["query"] as Query,
          send: (message) => deliver(channel, JSON.stringify(message)),
          end: () => resolve(null),
          fail: reject,
        });
      });
    }
    if (cmd === "clipboard_image") {
      this.calls.push({ cmd, args });
      const base64 = this.clipboardPicture;
      return base64 === null ? null : this.store(this.doc(args["id"] as string), `${args["name"] as string}.png`, `data:image/png;base64,${base64}`);
    }
    if (cmd === "clipboard_write_png" && "body" in payload) {
      this.calls.push({ cmd });
      this.clipboardWrites.push(payload.body);
      return null;
    }
    if (cmd !== "request") {
      this.calls.push({ cmd, args });
      return null;
    }
    const request = args["request"] as Record<string, unknown> & { type: string };
    this.calls.push({ cmd, request });
    if (this.holding.has(request.type)) {
      await new Promise<void>((go) => {
        const list = this.held.get(request.type) ?? [];
        list.push(go);
        this.held.set(request.type, list);
      });
    }
    return this.answer(request);
  }

  /** Puts a file or folder at `path`, in the listing of its folder. */
  add(path: string, directory: boolean): void {
    const parent = this.folders.get(parentOf(path));
    if (parent && !parent.some((e) => e.path === path)) parent.push({ path, name: nameOf(path), directory });
    if (directory && !this.folders.has(path)) this.folders.set(path, []);
  }

  exists(path: string): boolean {
    return this.folders.has(path) || (this.folders.get(parentOf(path)) ?? []).some((e) => e.path === path);
  }

  private drop(path: string): void {
    const parent = this.folders.get(parentOf(path));
    if (parent)
      this.folders.set(
        parentOf(path),
        parent.filter((e) => e.path !== path),
      );
    for (const folder of [...this.folders.keys()]) if (folder === path || folder.startsWith(`${path}/`)) this.folders.delete(folder);
  }

  private relocate(from: string, to: string): void {
    const directory = this.folders.has(from);
    const inner = [...this.folders].filter(([folder]) => folder === from || folder.startsWith(`${from}/`));
    this.drop(from);
    this.add(to, directory);
    for (const [folder, entries] of inner) {
      const moved = to + folder.slice(from.length);
      this.folders.set(
        moved,
        entries.map((e) => ({ ...e, path: to + e.path.slice(from.length) })),
      );
    }
  }

  private move(from: string, to: string, collision: string | null): { path: string; replaced: string | null; broken: number[] } {
    if (parentOf(from) === to) return { path: from, replaced: null, broken: [] };
    let target = `${to}/${nameOf(from)}`;
    let replaced: string | null = null;
    if (this.exists(target)) {
      if (collision === null) throw localized("backend.nameTaken", undefined, { name: nameOf(from) });
      if (collision === "keepBoth") {
        const dot = nameOf(from).lastIndexOf(".");
        const [stem, ext] = dot > 0 ? [target.slice(0, target.length - nameOf(from).length + dot), nameOf(from).slice(dot)] : [target, ""];
        for (let n = 2; this.exists(target); n++) target = `${stem} ${n}${ext}`;
      } else {
        const holder = `${to}/.kimbet-replaced-${this.nextId++}`;
        this.add(holder, true);
        replaced = `${holder}/${nameOf(from)}`;
        this.relocate(target, replaced);
      }
    }
    this.relocate(from, target);
    return { path: target, replaced, broken: [] };
  }

  private job(id: unknown): FakeJob {
    const job = this.jobs.get(id as string);
    if (!job) throw localized("backend.taskMissing");
    return job;
  }

  private conversion(id: unknown): FakeConversion {
    const job = this.conversions.get(id as string);
    if (!job) throw localized("ui.importMissing");
    return job;
  }

  private doc(id: string): FakeDocument {
    const doc = this.docs.get(id);
    if (!doc) throw localized("backend.closed");
    return doc;
  }

  info(doc: FakeDocument): DocumentInfo {
    return {
      bytes: new TextEncoder().encode(doc.text).length,
      chars: [...doc.text].length,
      dirty: doc.revision !== doc.savedRevision,
      encoding: "UTF-8",
      eol: "LF",
      id: doc.id,
      kind: "markdown",
      language: null,
      lines: doc.text.split("\n").length,
      name: doc.path?.split("/").pop() ?? "Untitled",
      paged: doc.path !== null && this.paged.has(doc.path),
      path: doc.path,
      readingMinutes: 0,
      revision: doc.revision,
      savedRevision: doc.savedRevision,
      words: 0,
    };
  }

  private status(doc: FakeDocument): FileStatus {
    if (doc.path === null) return { external: false, message: null, state: "ready", token: "unsaved" };
    return this.statuses.get(doc.id) ?? { external: false, message: null, state: "ready", token: "t" };
  }

  /** Another program wrote `text` to the document's file; its token becomes `token`. */
  changeOnDisk(id: string, text: string, token: string): void {
    const doc = this.doc(id);
    this.disk.set(doc.path as string, text);
    this.statuses.set(id, { external: true, message: null, state: "changed", token });
  }

  private expect(doc: FakeDocument, r: Record<string, unknown>): void {
    if (r["revision"] !== doc.revision) throw { code: "Revision" };
    if (r["expected"] !== undefined && r["expected"] !== this.status(doc).token) throw { code: "Conflict" };
    if (doc.path === null) throw localized("backend.saveFirst");
  }

  private snapshot(r: Record<string, unknown>) {
    const snapshot = this.snapshots.get(r["id"] as string);
    if (!snapshot || snapshot.token !== r["token"]) throw { code: "Revision" };
    return snapshot;
  }

  private version(id: unknown) {
    const found = this.versions.find((v) => v.id === id);
    if (!found) throw localized("backend.historyMissing");
    return found;
  }

  private restoreOf(doc: FakeDocument, version: FakeVersion, change: Change | null, spans: Span[]) {
    this.record(doc, `restore:${version.id}`);
    return { revision: doc.revision, change, authorship: spans };
  }

  /** Stores the document's text as a new version with `cause`, as a save does. */
  record(doc: FakeDocument, cause: string, at = 1_700_000_000 + this.versions.length * 60): void {
    const id = this.versions.length + 1;
    this.versions.push({
      id,
      at,
      firstAt: at,
      cause,
      name: null,
      chars: doc.text.length,
      added: 0,
      removed: 0,
      sealed: true,
      path: doc.path as string,
      text: doc.text,
      spans: [],
    });
  }

  private create(path: string | null, text: string): FakeDocument {
    const doc = { id: `doc-${this.nextId++}`, path, text, revision: 0, savedRevision: 0 };
    this.docs.set(doc.id, doc);
    return doc;
  }

  // A picture stored beside the document under a free name made from `name`, shown from then on.
  private store(doc: FakeDocument, name: string, url: string): ImageAsset {
    const stem = name.replace(/^.*\//, "").replace(/\.[^.]*$/, "") || "image";
    let stored = `${stem}.png`;
    for (let n = 2; this.images.has(`assets/${stored}`); n++) stored = `${stem}-${n}.png`;
    this.images.set(`assets/${stored}`, url);
    this.assetsOf(doc).push(stored);
    return { name: stored, src: `assets/${stored}` };
  }

  private assetsOf(doc: FakeDocument): string[] {
    const list = this.assets.get(doc.id) ?? [];
    this.assets.set(doc.id, list);
    return list;
  }

  // Every inline image whose picture is known is pointed at "<assets/name>"; the others are
  // warned about.
  private prepareAssets(doc: FakeDocument, r: Record<string, unknown>) {
    if (r["revision"] !== doc.revision) throw { code: "Revision" };
    const changes: Change[] = [];
    const warnings: CoreErrorValue[] = [];
    for (const link of doc.text.matchAll(/!\[[^\]]*\]\(([^)\s]+)\)/g)) {
      const src = (link[1] as string).replace(/^<(.*)>$/, "$1");
      if (!this.images.has(src)) {
        warnings.push(localized("backend.imageMissing", undefined, { path: src }));
        continue;
      }
      const insert = `<assets/${src.split("/").pop() as string}>`;
      const from = (link.index as number) + link[0].length - 1 - (link[1] as string).length;
      if (link[1] !== insert) changes.push({ from, to: from + (link[1] as string).length, insert });
    }
    return { revision: doc.revision, changes, warnings };
  }

  // What the fake answers each kind of request it knows, typed by the core's own declarations
  // of requests and replies, so that a member the core does not write fails the type check.
  private readonly arms: Arms = {
    open: (r) => {
      const path = r["path"] as string | null;
      if (path !== null && this.elsewhere.has(path)) throw { code: "OtherWindow", message: this.elsewhere.get(path) };
      const known = [...this.docs.values()].find((d) => path !== null && d.path === path);
      return this.info(known ?? this.create(path, path === null ? "" : (this.disk.get(path) ?? "")));
    },
    recover: (r) => {
      const kept = this.recoveries.get(r["id"] as string);
      if (kept === undefined) throw localized("backend.recoveryMissing");
      this.recoveries.delete(r["id"] as string);
      const doc = this.create(kept.path, kept.text);
      doc.revision = 1;
      return this.info(doc);
    },
    openUntitled: (r) => this.info(this.create(null, r["text"] as string)),
    chunk: (r) => {
      const doc = this.doc(r["id"] as string);
      const from = Math.min(r["from"] as number, doc.text.length);
      const to = Math.min(doc.text.length, from + Math.min(r["length"] as number, 262_144));
      const chunk: Chunk = { from, to, revision: doc.revision, startLine: 1, text: doc.text.slice(from, to), total: doc.text.length };
      return chunk;
    },
    edit: (r) => {
      const doc = this.doc(r["id"] as string);
      if (r["revision"] !== doc.revision) throw { code: "Revision" };
      let bound = 0;
      for (const c of r["changes"] as Change[]) {
        if (c.from < bound || c.to < c.from || c.to > doc.text.length) {
          throw localized("backend.invalid", { subject: "backend.editRange" });
        }
        bound = c.to;
      }
      for (const c of [...(r["changes"] as Change[])].reverse()) {
        doc.text = doc.text.slice(0, c.from) + c.insert + doc.text.slice(c.to);
      }
      doc.revision++;
      if (r["authorship"] !== undefined) this.authorship.set(doc.id, r["authorship"] as Span[]);
      return this.info(doc);
    },
    save: (r) => {
      const doc = this.doc(r["id"] as string);
      const path = (r["path"] as string | null) ?? doc.path;
      if (path === null) throw localized("backend.saveFirst");
      doc.path = path;
      this.disk.set(path, doc.text);
      doc.savedRevision = doc.revision;
      return this.info(doc);
    },
    close: (r) => {
      const doc = this.doc(r["id"] as string);
      if (!r["discard"] && doc.revision !== doc.savedRevision) throw localized("backend.documentSaved");
      this.docs.delete(doc.id);
      return null;
    },
    statuses: (r) => {
      const ids = r["ids"] as string[];
      if (ids.length > 1000) throw localized("backend.limit", { subject: "ui.newTab" }, { limit: "1000" });
      const out: Record<string, FileStatus> = {};
      for (const id of ids) {
        const doc = this.docs.get(id);
        if (doc) out[id] = this.status(doc);
      }
      return out;
    },
    status: (r) => this.status(this.doc(r["id"] as string)),
    reviewConflict: (r) => {
      const doc = this.doc(r["id"] as string);
      const disk = doc.path === null ? "" : (this.disk.get(doc.path) ?? "");
      const diff = disk === doc.text ? "" : `--- disk / HEAD\n+++ Kimbet\n@@ -1 +1 @@\n-${disk}\n+${doc.text}`;
      return { revision: doc.revision, token: this.status(doc).token, diff, truncated: false };
    },
    gitReview: (r) => {
      const doc = this.doc(r["id"] as string);
      if (this.gitDiff !== null) return { available: true, status: " M e.md", message: null, diff: this.gitDiff, revision: doc.revision, truncated: false };
      return { available: false, status: "", message: { key: "backend.gitNotRepo" }, diff: "", revision: doc.revision, truncated: false };
    },
    prepareDisk: (r) => {
      const doc = this.doc(r["id"] as string);
      this.expect(doc, r);
      const token = `snapshot-${this.nextId++}`;
      const text = this.disk.get(doc.path as string) ?? "";
      this.snapshots.set(doc.id, { token, text, revision: doc.revision });
      const backup = doc.revision !== doc.savedRevision ? `${doc.path}.conflict-mine` : null;
      const info = { ...this.info({ ...doc, text }), revision: doc.revision + 1, savedRevision: doc.revision + 1, dirty: false };
      return { token, info, backup };
    },
    diskChunk: (r) => {
      const snapshot = this.snapshot(r);
      const from = Math.min(r["from"] as number, snapshot.text.length, this.diskEndsAt);
      const to = Math.min(snapshot.text.length, from + this.diskChunkUnits, Math.max(from, this.diskEndsAt));
      const chunk: Chunk = { from, to, revision: snapshot.revision + 1, startLine: 1, text: snapshot.text.slice(from, to), total: snapshot.text.length };
      return chunk;
    },
    adoptDisk: (r) => {
      const snapshot = this.snapshot(r);
      const doc = this.doc(r["id"] as string);
      if (doc.revision !== snapshot.revision) throw { code: "Revision" };
      this.snapshots.delete(doc.id);
      doc.text = snapshot.text;
      doc.revision = doc.savedRevision = snapshot.revision + 1;
      this.statuses.delete(doc.id);
      return this.info(doc);
    },
    keepMine: (r) => {
      const doc = this.doc(r["id"] as string);
      this.expect(doc, r);
      const backup = this.disk.has(doc.path as string) ? `${doc.path}.conflict-disk` : null;
      this.disk.set(doc.path as string, doc.text);
      doc.savedRevision = doc.revision;
      this.statuses.delete(doc.id);
      return { info: this.info(doc), backup };
    },
    historyList: (r) => {
      const doc = this.doc(r["id"] as string);
      return this.versions
        .filter((v) => v.path === doc.path)
        .reverse()
        .map(({ path: _path, text: _text, spans: _spans, ...v }) => v);
    },
    historyText: (r) => this.version(r["version"]).text,
    historyCompare: (r) => {
      const doc = this.doc(r["id"] as string);
      const version = this.version(r["version"]);
      return compareTexts(version.text, doc.text);
    },
    historyRestore: (r) => {
      const doc = this.doc(r["id"] as string);
      const version = this.version(r["version"]);
      const change = version.text === doc.text ? null : { from: 0, to: doc.text.length, insert: version.text };
      return this.restoreOf(doc, version, change, version.spans);
    },
    historyRestoreBlock: (r) => {
      const doc = this.doc(r["id"] as string);
      const version = this.version(r["version"]);
      const block = compareTexts(version.text, doc.text).blocks[r["block"] as number];
      if (!block || block.status !== "changed" || !block.newRange) throw localized("backend.invalid", { subject: "backend.editRange" });
      return this.restoreOf(doc, version, { from: block.newRange[0], to: block.newRange[1], insert: block.text }, []);
    },
    historyName: (r) => {
      const version = this.version(r["version"]);
      const name = ((r["name"] as string | null) ?? "").trim();
      if (name.length > 100 || /[\u0000-\u001f\u007f-\u009f]/.test(name)) throw { code: "Invalid", message: "version name" };
      version.name = name === "" ? null : name;
      const { path: _path, text: _text, spans: _spans, ...shown } = version;
      return shown;
    },
    historyForget: (r) => {
      const doc = this.doc(r["id"] as string);
      this.versions.splice(0, this.versions.length, ...this.versions.filter((v) => v.path !== doc.path));
      return null;
    },
    historyClear: () => {
      this.versions.length = 0;
      return null;
    },
    historyStats: () => ({
      files: new Set(this.versions.map((v) => v.path)).size,
      versions: this.versions.length,
      bytes: this.versions.reduce((n, v) => n + v.text.length, 0),
    }),
    historySeal: (r) => {
      this.doc(r["id"] as string);
      return null;
    },
    authorship: (r) => {
      this.doc(r["id"] as string);
      return { cleared: this.cleared.delete(r["id"] as string), ranges: this.authorship.get(r["id"] as string) ?? [] };
    },
    aiSettings: () => structuredClone(this.ai),
    configureAi: (r) => {
      const key = r["key"] as string | undefined;
      if (key !== undefined && key.length > 8192) throw localized("backend.invalid", { subject: "ui.apiKey" });
      // As the core refuses an address it would not call: another scheme, a user name, a query.
      const address = (r["config"] as Config).customBaseUrl;
      if (address !== "" && !/^https?:\/\/[^/?#@\s]+(\/[^?#\s]*)?$/.test(address)) throw localized("backend.baseUrlUnsafe");
      if (!(r["config"] as Config).enabled) for (const job of this.jobs.values()) if (job.state === "running") job.state = "cancelled";
      this.ai = { ...this.ai, ...(r["config"] as Config) };
      if (key !== undefined) {
        if (key === "") this.keys.delete(this.ai.provider);
        else this.keys.set(this.ai.provider, key);
      }
      this.ai.hasKey = Object.fromEntries([...this.keys.keys()].map((provider) => [provider, true as const]));
      return structuredClone(this.ai);
    },
    aiProxyPassword: (r) => {
      this.proxyPassword = r["password"] as string;
      this.ai.hasProxyPassword = this.proxyPassword !== "";
      return structuredClone(this.ai);
    },
    configureAiActions: (r) => {
      const actions = r["actions"] as Action[];
      const own = actions.find((a) => !a.builtin && (a.name ?? "").trim() === "");
      if (own) throw localized("backend.required", { subject: "ui.aiActionName" });
      // Unset members are left out of the stored entries, as the core writes them.
      this.ai.actions = actions.map((a) => Object.fromEntries(Object.entries(a).filter(([, v]) => v !== null)) as AiSettings["actions"][number]);
      return structuredClone(this.ai);
    },
    aiCatalog: () => structuredClone(this.aiCatalog),
    aiCatalogRefresh: () => structuredClone(this.aiCatalog),
    aiTestKey: () => {
      if (!this.keys.has(this.ai.provider) && this.ai.provider !== "custom") throw localized("backend.aiKeyMissing");
      return { ok: true };
    },
    aiTestProxy: () => ({ ok: true, millis: 12 }),
    startAi: (r) => {
      const input = r["input"] as Input;
      if (!this.ai.enabled) throw localized("backend.aiDisabled");
      if (input.revision !== this.doc(input.id).revision) throw { code: "Revision" };
      if ([...this.jobs.values()].some((job) => job.state === "running")) throw localized("backend.taskBusy");
      const job: FakeJob = { id: `job-${this.nextId++}`, input, answer: "", state: "running", error: null };
      this.jobs.set(job.id, job);
      return job.id;
    },
    aiUpdate: (r) => {
      const job = this.job(r["id"]);
      const bytes = new TextEncoder().encode(job.answer);
      const offset = r["offset"] as number;
      if (offset > bytes.length || ((bytes[offset] ?? 0) & 0xc0) === 0x80) throw localized("backend.invalid", { subject: "backend.editRange" });
      return { state: job.state, delta: new TextDecoder().decode(bytes.slice(offset)), offset: bytes.length, error: job.error };
    },
    cancelAi: (r) => {
      const job = this.job(r["id"]);
      if (job.state === "running") job.state = "cancelled";
      return null;
    },
    releaseAi: (r) => {
      const job = this.job(r["id"]);
      if (job.state === "running") job.state = "cancelled";
      this.jobs.delete(job.id);
      return null;
    },
    convert: (r) => {
      const input = r.input;
      const held = [...this.conversions.values()];
      if (held.length >= 20 || held.some((job) => job.progress.state === "running")) throw localized("backend.taskBusy");
      if (input.kind === "export" && input.revision !== this.doc(input.id).revision) throw { code: "Revision" };
      const progress: ConversionProgress = { error: null, markdown: null, path: null, stage: "backend.preparing", state: "running", warnings: [] };
      const job: FakeConversion = { id: `conversion-${this.nextId++}`, input, progress };
      this.conversions.set(job.id, job);
      return job.id;
    },
    conversion: (r) => structuredClone(this.conversion(r.id).progress),
    publishPresets: (r) => {
      if (r.id !== undefined && r.id !== null) this.doc(r.id);
      return structuredClone(this.publishing);
    },
    cancelConversion: (r) => {
      const job = this.conversion(r.id);
      if (job.progress.state === "running") Object.assign(job.progress, { state: "cancelled", error: localized("backend.cancelled") });
      return null;
    },
    releaseConversion: (r) => {
      this.conversions.delete(this.conversion(r.id).id);
      return null;
    },
    openConversion: (r) => {
      const job = this.conversion(r.id);
      if (job.progress.state !== "done" || job.progress.path === null) throw localized("backend.taskIncomplete");
      return null;
    },
    acceptImport: (r) => {
      const job = this.conversion(r.id);
      if (job.progress.state !== "done" || job.progress.markdown === null) throw localized("backend.taskIncomplete");
      this.conversions.delete(job.id);
      return this.info(this.create(null, r.markdown));
    },
    outline: (r) => {
      const doc = this.doc(r["id"] as string);
      if (r["revision"] !== doc.revision) throw { code: "Revision" };
      return { headings: [], revision: doc.revision };
    },
    image: (r) => {
      this.doc(r["id"] as string);
      const url = this.images.get(r["src"] as string);
      if (url === undefined) throw localized("backend.imageMissing");
      return url;
    },
    assetImport: (r) => {
      const doc = this.doc(r["id"] as string);
      const input = r["input"] as { kind: string; name?: string; base64?: string; path?: string; src?: string };
      if (input.kind === "file") return this.store(doc, input.path as string, "data:image/png;base64,RklMRQ==");
      if (input.kind === "rename") {
        const url = this.images.get(input.src as string);
        if (url === undefined) throw localized("backend.imageMissing", undefined, { path: input.src as string });
        return this.store(doc, input.name as string, url);
      }
      return this.store(doc, input.name as string, `data:image/png;base64,${input.base64 as string}`);
    },
    prepareAssets: (r) => this.prepareAssets(this.doc(r["id"] as string), r),
    revealAsset: (r) => {
      this.doc(r["id"] as string);
      if (!this.images.has(r["src"] as string)) throw localized("backend.imageMissing", undefined, { path: r["src"] as string });
      return null;
    },
    events: (r) => this.events.filter((event) => event.sequence > (r["after"] as number)),
    workspace: (r) => {
      const path = r["path"] as string;
      if (!this.folders.has(path)) throw localized("backend.invalid", { subject: "backend.path" });
      this.workspace = path;
      return path;
    },
    directory: (r) => {
      if (this.workspace === null) throw localized("ui.searchNeedsWorkspace");
      const entries = this.folders.get(r["path"] as string);
      if (!entries) throw localized("backend.pathMissing", undefined, { path: r["path"] as string });
      return listPage(entries, r["offset"] as number);
    },
    files: () => {
      return [...this.folders.values()]
        .flat()
        .filter((e) => !e.directory && !e.name.startsWith("."))
        .map((e) => e.path)
        .sort((a, b) => a.length - b.length || (a < b ? -1 : 1));
    },
    createDirectory: (r) => {
      let path = r["path"] as string;
      for (let n = 2; this.exists(path); n++) path = `${r["path"] as string} ${n}`;
      this.add(path, true);
      return path;
    },
    removeDirectory: (r) => {
      const path = r["path"] as string;
      if ((this.folders.get(path) ?? [undefined]).length > 0) throw localized("backend.ioFailure", { operation: "ui.delete" }, { path });
      this.drop(path);
      return null;
    },
    renamePath: (r) => {
      const path = r["path"] as string;
      const target = `${parentOf(path)}/${r["name"] as string}`;
      if (this.exists(target)) throw localized("backend.nameTaken", undefined, { name: r["name"] as string });
      this.relocate(path, target);
      return target;
    },
    movePath: (r) => this.move(r["from"] as string, r["to"] as string, (r["collision"] as string | undefined) ?? null),
    trash: (r) => {
      const failures = [];
      for (const path of r["paths"] as string[]) {
        if (this.exists(path)) this.drop(path);
        else failures.push({ path, error: localized("backend.pathMissing", undefined, { path }) });
      }
      return failures;
    },
    readText: (r) => {
      const text = this.disk.get(r["path"] as string);
      if (text === undefined) throw localized("backend.pathMissing", undefined, { path: r["path"] as string });
      return text;
    },
    locateDropped: (r) => {
      const name = r["name"] as string;
      const found = [...this.folders.values()].flat().filter((e) => e.name === name);
      return found.length === 1 ? (found[0] as Entry).path : null;
    },
    cancelSearch: (r) => {
      this.cancelled.push(r["id"] as string);
      return null;
    },
    fileSearch: (r) => {
      const doc = this.doc(r["id"] as string);
      const from = r["from"] as number;
      const to = r["to"] as number;
      if (from > to || to > doc.text.length) throw localized("backend.invalid", { subject: "backend.editRange" });
      const plan = planOf([{ text: doc.text.slice(from, to), from }], r["query"] as Query, r["replacement"] ?? null);
      return { ...plan, revision: doc.revision };
    },
    textSearch: (r) => {
      const doc = this.doc(r["id"] as string);
      if (r["revision"] !== doc.revision) throw { code: "Revision" };
      return { ...planOf(r["segments"] as TextSegment[], r["query"] as Query, r["replacement"] ?? null), revision: doc.revision };
    },
    settings: () => this.settings ?? DEFAULT_SETTINGS,
    firstRun: () => this.firstRun,
    configure: (r) => {
      const refused = refusal(r["settings"] as Settings);
      if (refused) throw refused;
      this.settings = r["settings"] as Settings;
      return null;
    },
    recent: () => this.recent.map((entry) => ({ ...entry })),
    forgetRecent: (r) => {
      const at = this.recent.findIndex((entry) => entry.path === r["path"]);
      if (at >= 0) this.recent.splice(at, 1);
      return null;
    },
    clearRecent: () => {
      this.recent.length = 0;
      return null;
    },
    recoveries: () => {
      return [...this.recoveries].map(([id, kept]) => ({
        id,
        path: kept.path,
        name: kept.path?.split("/").pop() ?? "Untitled",
        bom: false,
        eol: "LF",
        kind: "markdown",
        encoding: "UTF-8",
        edited: null,
      }));
    },
    themes: () => this.themes,
    duplicateTheme: (r) => {
      const base = (r["name"] as string).replace(/[^\p{L}\p{N}]/gu, "-").replace(/^-+|-+$/g, "") || "theme";
      let id = base;
      for (let n = 2; this.themes.some((theme) => theme.id === id); n++) id = `${base}-${n}`;
      const tokens = r["tokens"] as Record<string, string>;
      this.themes.push({
        id,
        name: r["name"] as string,
        dark: false,
        tokens,
        fonts: { interface: "", writing: "", code: "" },
        faces: [],
        css: "",
        problem: null,
      });
      return id;
    },
    revealThemes: () => "/data/themes",
    revealPath: (r) => {
      if (!this.exists(r.path) && !this.disk.has(r.path)) throw localized("backend.pathMissing", undefined, { path: r.path });
      return null;
    },
    defaultApp: () => (this.defaultApp.length > 1 ? this.defaultApp.shift() : this.defaultApp[0]) as DefaultAppStatus,
    setDefaultApp: () => (this.defaultApp.length > 1 ? this.defaultApp.shift() : this.defaultApp[0]) as DefaultAppStatus,
    setTextDefaultApp: () => (this.defaultApp.length > 1 ? this.defaultApp.shift() : this.defaultApp[0]) as DefaultAppStatus,
    screenshotShortcut: () => ({ registered: this.shortcutFree }),
  };

  // A build for the destination `r` names, made up from the document's text: its headings,
  // links and pictures, placed as the strategy says.
  private published(r: Options, copy: boolean): Published {
    const doc = this.doc(r.id);
    if (r.revision !== doc.revision) throw { code: "Revision" };
    const preset = this.publishing.presets.find((p) => p.id === r.preset && p.ready);
    if (!preset) throw localized("backend.invalid", { subject: "ui.publishTitle" });
    const strategy = r.imageStrategy !== null && preset.imageAllowed.includes(r.imageStrategy) ? r.imageStrategy : preset.imageDefault;
    const placement = ({ embed: "embedded", steps: "step", "keep-url": "url" } as const)[strategy];
    const images: PublishedImage[] = [...doc.text.matchAll(/!\[([^\]]*)\]\(([^)\s]+)\)/g)].map((found, index) => ({
      index,
      step: placement === "step" ? index + 1 : null,
      src: found[2] as string,
      alt: found[1] as string,
      placement,
      mime: "image/png",
      bytes: 1000 * (index + 1),
    }));
    const links = [...doc.text.matchAll(/[^!]\[[^\]]*\]\(https?:/g)].length;
    const title = /^# (.*)$/m.exec(doc.text)?.[1] ?? null;
    const body = `<h1>${title ?? ""}</h1><p>${doc.text.length} characters</p>`;
    const markdown = preset.output === "markdown";
    const html = markdown ? "" : copy ? `<meta charset="utf-8">${body}` : `<!doctype html><html><body><div class="sheet">${body}</div></body></html>`;
    if (copy && doc.path !== null) this.publishing.last = { preset: preset.id, theme: r.theme, imageStrategy: strategy };
    return {
      preset: preset.id,
      strategy,
      title,
      html,
      text: preset.output === "image" ? "" : doc.text,
      images: preset.output === "image" || preset.output === "files" ? [] : images,
      losses: [
        ...(links > 0 && preset.id === "wechat" ? [{ kind: "linksFootnotes" as const, count: links, detail: null }] : []),
        ...(images.length > 0 && placement === "step" ? [{ kind: "imagesSteps" as const, count: images.length, detail: null }] : []),
      ],
      // A long image is drawn later, with nothing checked on the way.
      preflight:
        preset.output === "image"
          ? []
          : [
              ...(title === null ? [{ kind: "noTitle" as const, level: "info" as const, value: 0, limit: null }] : []),
              ...(links > 0 ? [{ kind: "externalLinks" as const, level: "info" as const, value: links, limit: null }] : []),
              { kind: "size", level: "info", value: new TextEncoder().encode(html).length, limit: null },
            ],
    };
  }

  // The publishing kinds the request map does not type yet.
  private readonly publishArms: PublishArms = {
    publishPreview: (r) => this.published(r, false),
    publishCopy: (r) => this.published(r, true),
    clipboardImage: (r) => {
      this.doc(r.id);
      return DOT_PNG;
    },
    publishLongImage: (r) => this.longImage(r),
    publishLongImageSave: (r) => {
      const { pages } = this.longImage(r);
      const folder = this.folderOf(r.folder);
      const base = (/^# (.*)$/m.exec(this.doc(r.id).text)?.[1] ?? "Kimbet").replace(/["/\\:*?<>|]/g, "-");
      const paths = pages.map((_, at) => `${folder}/${base}-${at + 1}.png`);
      for (const path of paths) this.disk.set(path, "png");
      return { paths };
    },
    publishSiteWrite: (r) => {
      const doc = this.doc(r.id);
      if (r.revision !== doc.revision) throw { code: "Revision" };
      const folder = this.folderOf(r.site.folder);
      const slug = r.site.slug.trim();
      if (!/^[\p{L}\p{N}_-]+$/u.test(slug)) throw localized("backend.invalid", { subject: "ui.publishSlug" });
      if (!/^\d{4}-\d{2}-\d{2}$/.test(r.site.date)) throw localized("backend.invalid", { subject: "ui.publishDate" });
      const layout = SITE_LAYOUTS[r.site.generator](slug, r.site.date, r.site.draft);
      const cited = [...doc.text.matchAll(/!\[[^\]]*\]\(([^)\s]+)\)/g)].map((found) => found[1] as string);
      const missing = cited.filter((src) => !this.disk.has(`${parentOf(doc.path ?? "")}/${src}`));
      const images = cited.filter((src) => !missing.includes(src)).map((src) => `${layout.images}/${nameOf(src)}`);
      const inWay = [layout.post, ...images].filter((path) => this.disk.has(`${folder}/${path}`));
      if (inWay.length > 0 && !r.site.replace) return { exists: inWay };
      for (const path of [layout.post, ...images]) this.disk.set(`${folder}/${path}`, path === layout.post ? doc.text : "png");
      this.publishing.folders[r.site.generator] = folder;
      const shown = r.site.generator === "hugo" ? `${parentOf(layout.post)}/` : layout.post;
      return { path: `${folder}/${layout.post}`, shown, images: images.length, missing };
    },
    publishTestKit: (r) => {
      const parent = this.folderOf(r.folder);
      const day = new Date();
      const base = `${parent}/kimbet-paste-test-${day.getFullYear()}${String(day.getMonth() + 1).padStart(2, "0")}${String(day.getDate()).padStart(2, "0")}`;
      let folder = base;
      for (let n = 2; this.folders.has(folder); n++) folder = `${base} ${n}`;
      this.add(folder, true);
      const copies = this.publishing.presets.filter((p) => p.ready && (p.output === "html" || p.output === "markdown"));
      const files = [
        "matrix.md",
        "matrix.png",
        ...copies.flatMap((p) => (p.output === "html" ? [`${p.id}.html`, `${p.id}.txt`] : [`${p.id}.txt`])),
        "CHECKLIST.md",
      ];
      for (const file of files) this.add(`${folder}/${file}`, false);
      return { folder, files };
    },
  };

  // The pages of the long image `r` asks for: as many as its shape needs for two screens of
  // text, each a dot of the asked width; remote pictures are missing, as in the core.
  private longImage(r: Requests["publishLongImage"]): LongImage {
    const doc = this.doc(r.id);
    if (r.revision !== doc.revision) throw { code: "Revision" };
    const preset = this.publishing.presets.find((p) => p.id === r.preset && p.ready);
    if (!preset || preset.output !== "image") throw localized("backend.invalid", { subject: "ui.publishTitle" });
    if (![750, 1080, 1242].includes(r.long.width) || ![2, 3].includes(r.long.scale)) throw localized("backend.invalid", { subject: "ui.publishLongImage" });
    const shape = LONG_SHAPES[r.long.ratio];
    const height = shape === 0 ? 2 * r.long.width : Math.round(r.long.width * shape);
    const count = shape === 0 ? 1 : Math.ceil((2 * r.long.width) / height);
    const remote = [...doc.text.matchAll(/!\[[^\]]*\]\((https?:[^)\s]+)\)/g)].length;
    return {
      pages: Array.from({ length: count }, () => ({ png: DOT_PNG, width: r.long.width, height })),
      losses: remote > 0 ? [{ kind: "imagesMissing", count: remote, detail: null }] : [],
    };
  }

  // A folder the publishing writes into: it must be one the fake knows.
  private folderOf(path: string): string {
    if (!this.folders.has(path)) throw localized("backend.pathMissing", undefined, { path });
    return path;
  }

  private answer(r: Record<string, unknown> & { type: string }): unknown {
    const publishing = this.publishArms[r.type as keyof PublishArms] as ((request: unknown) => unknown) | undefined;
    if (publishing) return publishing(r);
    const arm = this.arms[r.type as keyof Arms] as ((request: unknown) => unknown) | undefined;
    if (!arm) throw `unknown variant \`${r.type}\``;
    return arm(r);
  }
}

type FakeVersion = FakeCore["versions"][number];

// Paragraphs compared in place, enough to show each kind of block: a version's paragraph
// against the current one at the same index.
function compareTexts(old: string, current: string): Comparison {
  const ranges = (text: string) => {
    const out: Array<[number, number]> = [];
    let at = 0;
    for (const part of text.split("\n\n")) {
      out.push([at, at + part.length]);
      at += part.length + 2;
    }
    return text === "" ? [] : out;
  };
  const a = ranges(old);
  const b = ranges(current);
  const blocks: Block[] = [];
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const oldRange = a[i] ?? null;
    const newRange = b[i] ?? null;
    const oldText = oldRange ? old.slice(...oldRange) : "";
    const newText = newRange ? current.slice(...newRange) : "";
    const status = !newRange ? "removed" : !oldRange ? "added" : oldText === newText ? "same" : "changed";
    const removedChars: Array<[number, number]> = status === "changed" ? [[0, oldText.length]] : [];
    blocks.push({ status, oldRange, newRange, text: status === "added" ? newText : oldText, removedChars });
  }
  const summary = { same: 0, removed: 0, changed: 0, added: 0 };
  for (const block of blocks) summary[block.status as keyof typeof summary]++;
  return { blocks, summary };
}

export interface FakeSearch {
  id: string;
  query: Query;
  /** Sends one message on the search's channel. */
  send(message: unknown): void;
  /** The search command answers, as after its done message. */
  end(): void;
  fail(error: unknown): void;
}

const parentOf = (path: string) => path.slice(0, path.lastIndexOf("/"));
const nameOf = (path: string) => path.slice(path.lastIndexOf("/") + 1);

/** A listing page as the core reads it: hidden names are passed over but count in the positions. */
function listPage(entries: readonly Entry[], offset: number): { entries: Entry[]; next: number | null } {
  const kept: Entry[] = [];
  for (let at = offset; at < entries.length; at++) {
    const entry = entries[at] as Entry;
    if (!entry.name.startsWith(".")) kept.push(entry);
    if (kept.length === 200) return { entries: kept, next: at + 1 < entries.length ? at + 1 : null };
  }
  return { entries: kept, next: null };
}

/** Literal matches of the pattern, ignoring case unless asked; at most 2000 kept. */
function planOf(segments: readonly TextSegment[], query: Query, replacement: string | null): Omit<Plan, "revision"> {
  const matches: Plan["matches"] = [];
  let found = 0;
  const fold = (text: string) => (query.caseSensitive ? text : text.toLowerCase());
  const pattern = fold(query.pattern);
  for (const segment of segments) {
    const text = fold(segment.text);
    for (let at = text.indexOf(pattern); at >= 0 && pattern !== ""; at = text.indexOf(pattern, at + pattern.length)) {
      found++;
      if (matches.length < 2000) matches.push({ from: segment.from + at, to: segment.from + at + pattern.length });
    }
  }
  const changes = replacement === null ? [] : matches.map((m) => ({ ...m, insert: replacement }));
  return { matches, changes, truncated: found > 2000 };
}

/** Lets every promise callback queued so far run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((go) => setTimeout(go, 0));
}
