// Written by tools/request_types from the core's reply declarations; the replies of the
// request kinds the core answers, as it writes them. A build test fails when this file
// and the declarations differ. Write it again, never by hand.
import type { CoreErrorValue, Message } from "./errors";
import type { Change, Config, ModelChoice, Settings, Span, WindowSnapshot } from "./requests.gen";

export type AiSettings = {
  actions: Array<{
    id: string;
    builtin: boolean;
    name?: string | null;
    icon?: string | null;
    prompt?: string | null;
    model?: ModelChoice | null;
    output?: "replace" | "show" | null;
    showInBar?: boolean | null;
    order?: number | null;
  }>;
  hasKey: Record<string, true>;
  hasProxyPassword: boolean;
} & Config;

export type Model = {
  id: string;
  name: string;
  recommended: boolean;
  status: "ok" | "deprecated" | "disabled";
  replacement?: string | null;
  context: number;
};

export type Models = {
  models: Array<Model>;
};

export type Catalog = {
  note?: string | null;
  version: number;
  updated: string;
  providers: Record<string, Models>;
};

export type KeyTest = {
  ok: boolean;
};

export type ProxyTest = {
  millis: number;
  ok: boolean;
};

export type AiUpdate = {
  delta: string;
  error: CoreErrorValue | null;
  offset: number;
  state: "running" | "done" | "cancelled" | "failed";
};

export type ConversionProgress = {
  error: CoreErrorValue | null;
  markdown: string | null;
  path: string | null;
  stage: string;
  state: "running" | "done" | "error" | "cancelled";
  warnings: Array<Message>;
};

export type DocumentInfo = {
  bytes: number;
  chars: number;
  dirty: boolean;
  encoding: string;
  eol: "LF" | "CRLF";
  id: string;
  kind: "markdown" | "text";
  language: string | null;
  lines: number;
  name: string;
  paged: boolean;
  path: string | null;
  readingMinutes: number;
  revision: number;
  savedRevision: number;
  words: number;
};

export type FileStatus = {
  external: boolean;
  info?: DocumentInfo | null;
  message: CoreErrorValue | null;
  state: "ready" | "changed" | "readonly" | "missing" | "unavailable";
  token: string;
};

export type Review = {
  diff: string;
  revision: number;
  token: string;
  truncated: boolean;
};

export type GitReview = {
  available: boolean;
  diff: string;
  message: Message | null;
  revision: number;
  status: string;
  truncated: boolean;
};

export type Prepared = {
  backup: string | null;
  info: DocumentInfo;
  token: string;
};

export type Chunk = {
  from: number;
  revision: number;
  startLine: number;
  text: string;
  to: number;
  total: number;
};

export type Kept = {
  backup: string | null;
  info: DocumentInfo;
};

export type Heading = {
  from: number;
  level: number;
  line: number;
  text: string;
};

export type Outline = {
  headings: Array<Heading>;
  revision: number;
};

export type ImageAsset = {
  name: string;
  src: string;
};

export type SavePlan = {
  changes: Array<Change>;
  revision: number;
  warnings: Array<CoreErrorValue>;
};

export type Match = {
  from: number;
  to: number;
};

export type Plan = {
  changes: Array<Change>;
  matches: Array<Match>;
  revision: number;
  truncated: boolean;
};

export type Readiness = {
  readyMs: number | null;
};

export type Located = {
  from: number;
};

export type Authorship = {
  cleared: boolean;
  ranges: Array<Span>;
};

export type Moved = {
  broken: Array<number>;
  path: string;
  replaced: string | null;
};

export type TrashFailure = {
  error: CoreErrorValue;
  path: string;
};

export type Entry = {
  directory: boolean;
  name: string;
  path: string;
};

export type DirectoryPage = {
  entries: Array<Entry>;
  next: number | null;
};

export type ThemeFonts = {
  code: string;
  interface: string;
  writing: string;
};

export type Theme = {
  css: string;
  dark: boolean;
  faces: Array<[string, string]>;
  fonts: ThemeFonts;
  id: string;
  name: string;
  problem: Message | null;
  tokens: Record<string, string>;
};

export type DefaultAppStatus = {
  isDefault: boolean;
  refused: boolean;
  supported: boolean;
  textDefault: boolean;
};

export type RecentEntry = {
  kind: "file" | "workspace";
  missing: boolean;
  path: string;
};

export type Recovery = {
  id: string;
  path: string | null;
  name: string;
  bom: boolean;
  eol: string;
  kind: "markdown" | "text";
  encoding: string;
  edited: number | null;
};

export type ChangeEvent = {
  error: string | null;
  paths: Array<string>;
  sequence: number;
};

export type TemplateSummary = {
  id: string;
  lang: string;
  name: string;
  standard: string;
};

export type RecentChoice = {
  imageStrategy: string;
  preset: string;
  theme: string | null;
};

export type PresetSummary = {
  id: string;
  imageAllowed: Array<"embed" | "steps" | "keep-url">;
  imageDefault: "embed" | "steps" | "keep-url";
  nameKey: string;
  output: "html" | "markdown" | "image" | "files";
  ready: boolean;
  themes: Array<string>;
  width: number;
};

export type PresetList = {
  folders: Record<string, string>;
  last: RecentChoice | null;
  presets: Array<PresetSummary>;
};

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
  kind: "styleDropped" | "linksFootnotes" | "linksText" | "headingsCollapsed" | "tablesText" | "tablesImage" | "codeMono" | "codeText" | "codeImage" | "inlineCodeText" | "mathMathml" | "mathText" | "mathImage" | "footnotesInline" | "footnotesDropped" | "footnotesEndnotes" | "tasksGlyph" | "alertsQuote" | "alertsText" | "rubyParens" | "rubyBase" | "imagesSteps" | "imagesRemote" | "imagesMissing";
};

export type Check = {
  kind: "noTitle" | "titleLength" | "digest" | "images" | "imageBytes" | "imagePixels" | "imageType" | "externalLinks" | "externalLinksNotes" | "textLength" | "size" | "aiDeclaration";
  level: "warning" | "info";
  limit: number | null;
  number?: number | null;
  text?: string | null;
  value: number;
};

export type Published = {
  html: string;
  images: Array<PublishedImage>;
  losses: Array<Loss>;
  preflight: Array<Check>;
  preset: string;
  strategy: "embed" | "steps" | "keep-url";
  text: string;
  title: string | null;
};

export type LongPage = {
  height: number;
  png: string;
  width: number;
};

export type LongImage = {
  losses: Array<Loss>;
  pages: Array<LongPage>;
};

export type LongImageSaved = {
  paths: Array<string>;
};

export type SiteExists = {
  exists: Array<string>;
};

export type SiteWritten = {
  images: number;
  missing: Array<string>;
  path: string;
  shown: string;
};

export type TestKit = {
  files: Array<string>;
  folder: string;
};

export type Version = {
  added: number;
  at: number;
  cause: string;
  chars: number;
  firstAt: number;
  id: number;
  name: string | null;
  removed: number;
  sealed: boolean;
};

export type Block = {
  newRange: [number, number] | null;
  oldRange: [number, number] | null;
  removedChars: Array<[number, number]>;
  status: "same" | "removed" | "changed" | "added";
  text: string;
};

export type BlockSummary = {
  added: number;
  changed: number;
  removed: number;
  same: number;
};

export type Comparison = {
  blocks: Array<Block>;
  summary: BlockSummary;
};

export type Restored = {
  authorship: Array<Span>;
  change: Change | null;
  revision: number;
};

export type HistoryStats = {
  bytes: number;
  files: number;
  versions: number;
};

export type Monitor = {
  height: number;
  id: number;
  primary: boolean;
  scale: number;
  units: number;
  width: number;
  x: number;
  y: number;
};

export type ScreenshotSummary = {
  generation: number;
  monitors: Array<Monitor>;
  permission: "granted" | "denied";
};

export type LocalWindow = {
  app: string;
  height: number;
  title: string;
  width: number;
  x: number;
  y: number;
};

export type ScreenshotDescription = {
  frame?: string | null;
  generation: number;
  height?: number | null;
  insert: boolean;
  permission: "granted" | "denied";
  pixelHeight?: number | null;
  pixelWidth?: number | null;
  scale?: number | null;
  width?: number | null;
  windows?: Array<LocalWindow> | null;
};

export type ScreenshotOutcome = {
  failed?: boolean;
  output: "clipboard" | "file" | "insert";
  path?: string | null | null;
  window?: string | null;
};

export type ScreenshotTaken = {
  failures: Array<CoreErrorValue>;
  pictures: Array<string>;
};

export type ScreenshotRegistration = {
  registered: boolean;
};

export interface Replies {
  aiSettings: AiSettings;
  configureAi: AiSettings;
  aiProxyPassword: AiSettings;
  configureAiActions: AiSettings;
  aiCatalog: Catalog;
  aiCatalogRefresh: Catalog;
  aiTestKey: KeyTest;
  aiTestProxy: ProxyTest;
  startAi: string;
  aiUpdate: AiUpdate;
  cancelAi: null;
  releaseAi: null;
  convert: string;
  conversion: ConversionProgress;
  cancelConversion: null;
  releaseConversion: null;
  openConversion: null;
  acceptImport: DocumentInfo;
  statuses: Record<string, FileStatus>;
  reviewConflict: Review;
  gitReview: GitReview;
  prepareDisk: Prepared;
  diskChunk: Chunk;
  adoptDisk: DocumentInfo;
  keepMine: Kept;
  outline: Outline;
  windowSession: WindowSnapshot | null;
  saveWindow: null;
  windowClosed: null;
  assetImport: ImageAsset;
  prepareAssets: SavePlan;
  revealAsset: null;
  openedFiles: Array<string>;
  textSearch: Plan;
  fileSearch: Plan;
  ready: Readiness;
  locate: Located;
  open: DocumentInfo;
  openUntitled: DocumentInfo;
  chunk: Chunk;
  edit: DocumentInfo;
  authorship: Authorship;
  save: DocumentInfo;
  rename: DocumentInfo;
  renamePath: string;
  createDirectory: string;
  removeDirectory: null;
  movePath: Moved;
  trash: Array<TrashFailure>;
  clearRecent: null;
  revealDocument: null;
  revealPath: null;
  openExternal: null;
  readText: string;
  locateDropped: string | null;
  forgetRecent: null;
  close: null;
  markdownAst: unknown;
  image: string;
  workspace: string;
  directory: DirectoryPage;
  files: Array<string>;
  themes: Array<Theme>;
  defaultApp: DefaultAppStatus;
  setDefaultApp: DefaultAppStatus;
  setTextDefaultApp: DefaultAppStatus;
  duplicateTheme: string;
  revealThemes: string;
  recent: Array<RecentEntry>;
  settings: Settings;
  firstRun: boolean;
  configure: null;
  recoveries: Array<Recovery>;
  recover: DocumentInfo;
  events: Array<ChangeEvent>;
  status: FileStatus;
  cancelSearch: null;
  exportTemplates: Array<TemplateSummary>;
  publishPresets: PresetList;
  publishPreview: Published;
  publishCopy: Published;
  publishLongImage: LongImage;
  publishLongImageSave: LongImageSaved;
  publishSiteWrite: SiteExists | SiteWritten;
  publishTestKit: TestKit;
  clipboardImage: string;
  historyList: Array<Version>;
  historyText: string;
  historyCompare: Comparison;
  historyRestore: Restored;
  historyRestoreBlock: Restored;
  historyName: Version;
  historyForget: null;
  historyClear: null;
  historyStats: HistoryStats;
  historySeal: null;
  screenshotStart: ScreenshotSummary;
  screenshotFrame: ScreenshotDescription | null;
  screenshotShown: null;
  screenshotFinish: ScreenshotOutcome;
  screenshotCancel: null;
  screenshotTake: ScreenshotTaken;
  screenshotShortcut: ScreenshotRegistration;
  screenshotShortcutHold: null;
  screenshotSettings: null;
  screenshotLog: null;
}
