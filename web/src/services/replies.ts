// The replies of the request kinds the page reads, as the core writes them. Kinds not
// listed here answer `unknown` until a panel that sends them types their reply.
import type { Action, Change, Proxy, Settings, Span, WindowSnapshot } from "./requests.gen";
import type { Message } from "./errors";
import type { CoreErrorValue } from "./errors";

export interface DocumentInfo {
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
}

/** A stored picture: the link to write and the file name chosen. */
export interface ImageAsset {
  src: string;
  name: string;
}

/** The edits that carry a document's pictures to a new folder, and the pictures left behind. */
export interface SavePlan {
  revision: number;
  changes: Change[];
  warnings: CoreErrorValue[];
}

export type FileState = "ready" | "changed" | "readonly" | "missing" | "unavailable";

export interface FileStatus {
  external: boolean;
  info?: DocumentInfo;
  message: CoreErrorValue | null;
  state: FileState;
  token: string;
}

export interface Chunk {
  from: number;
  revision: number;
  startLine: number;
  text: string;
  to: number;
  total: number;
}

export interface Heading {
  from: number;
  level: number;
  line: number;
  text: string;
}

export interface Outline {
  headings: Heading[];
  revision: number;
}

export interface RecentEntry {
  kind: "file" | "workspace";
  missing: boolean;
  path: string;
}

export interface Recovery {
  bom: boolean;
  edited: number | null;
  encoding: string;
  eol: "LF" | "CRLF";
  id: string;
  kind: "markdown" | "text";
  name: string;
  path: string | null;
}

export interface Theme {
  css: string;
  dark: boolean;
  faces: Array<[string, string]>;
  fonts: { code: string; interface: string; writing: string };
  id: string;
  name: string;
  problem: Message | null;
  tokens: Record<string, string>;
}

export interface DefaultAppStatus {
  isDefault: boolean;
  refused: boolean;
  supported: boolean;
  textDefault: boolean;
}

/** The difference between the file on disk and the editor's text. */
export interface Review {
  diff: string;
  revision: number;
  token: string;
  truncated: boolean;
}

/** The difference between the file's last commit and the editor's text, or why there is none. */
export interface GitReview {
  available: boolean;
  diff: string;
  message: Message | null;
  revision: number;
  status: string;
  truncated: boolean;
}

/** The disk version, ready to be read in chunks under `token`. */
export interface Prepared {
  backup: string | null;
  info: DocumentInfo;
  token: string;
}

/** The editor's text saved over the file, the disk version kept in `backup`. */
export interface Kept {
  backup: string | null;
  info: DocumentInfo;
}

/** One stored version of a document's file. */
export interface Version {
  added: number;
  at: number;
  cause: string;
  chars: number;
  firstAt: number;
  id: number;
  name: string | null;
  removed: number;
  sealed: boolean;
}

export type BlockStatus = "same" | "removed" | "changed" | "added";

export interface Block {
  newRange: [number, number] | null;
  oldRange: [number, number] | null;
  removedChars: Array<[number, number]>;
  status: BlockStatus;
  text: string;
}

/** A version (old) against the current text (new), block by block. */
export interface Comparison {
  blocks: Block[];
  summary: Record<BlockStatus, number>;
}

/** A restore as the core prepares it: one change against `revision`, the spans after it. */
export interface Restored {
  authorship: Span[];
  change: Change | null;
  revision: number;
}

export interface HistoryStats {
  bytes: number;
  files: number;
  versions: number;
}


/** The workspace's files and folders, and their changes. */
export interface Entry {
  directory: boolean;
  name: string;
  path: string;
}

export interface DirectoryPage {
  entries: Entry[];
  next: number | null;
}

export interface ChangeEvent {
  error: string | null;
  paths: string[];
  sequence: number;
}

export interface Moved {
  broken: number[];
  path: string;
  replaced: string | null;
}

export interface TrashFailure {
  error: CoreErrorValue;
  path: string;
}

/** The matches of a search in one document, and the changes that replace them. */
export interface Plan {
  changes: Array<{ from: number; insert: string; to: number }>;
  matches: Array<{ from: number; to: number }>;
  revision: number;
  truncated: boolean;
}

/** The assistant's settings as the core shows them: flags in place of keys and passwords. */
export interface AiSettings {
  actions: Array<Partial<Action> & Pick<Action, "id" | "builtin">>;
  barLimit: number;
  customBaseUrl: string;
  enabled: boolean;
  hasKey: Record<string, true>;
  hasProxyPassword: boolean;
  model: string;
  provider: string;
  proxy: Proxy;
  showAuthorship: boolean;
}

export interface AiModel {
  context: number;
  id: string;
  name: string;
  recommended: boolean;
  replacement?: string;
  status: "ok" | "deprecated" | "disabled";
}

/** The model list in use. */
export interface AiCatalog {
  note?: string;
  providers: Record<string, { models: AiModel[] }>;
  updated: string;
  version: number;
}

/** One poll of a job: the answer from the offset asked for, and where it now ends. */
export interface AiUpdate {
  delta: string;
  error: CoreErrorValue | null;
  offset: number;
  state: "running" | "done" | "cancelled" | "failed";
}

export interface Replies {
  statuses: Record<string, FileStatus>;
  status: FileStatus;
  outline: Outline;
  locate: { from: number };
  open: DocumentInfo;
  openUntitled: DocumentInfo;
  recover: DocumentInfo;
  chunk: Chunk;
  edit: DocumentInfo;
  save: DocumentInfo;
  rename: DocumentInfo;
  close: null;
  image: string;
  settings: Settings;
  configure: null;
  firstRun: boolean;
  themes: Theme[];
  duplicateTheme: string;
  revealThemes: string;
  clearRecent: null;
  forgetRecent: null;
  defaultApp: DefaultAppStatus;
  setDefaultApp: DefaultAppStatus;
  setTextDefaultApp: DefaultAppStatus;
  recent: RecentEntry[];
  recoveries: Recovery[];
  windowSession: WindowSnapshot | null;
  saveWindow: null;
  openedFiles: string[];
  workspace: string;
  directory: DirectoryPage;
  files: string[];
  events: ChangeEvent[];
  renamePath: string;
  createDirectory: string;
  removeDirectory: null;
  movePath: Moved;
  trash: TrashFailure[];
  readText: string;
  locateDropped: string | null;
  cancelSearch: null;
  textSearch: Plan;
  fileSearch: Plan;
  ready: { readyMs: number | null };
  reviewConflict: Review;
  gitReview: GitReview;
  prepareDisk: Prepared;
  diskChunk: Chunk;
  adoptDisk: DocumentInfo;
  keepMine: Kept;
  historyList: Version[];
  historyText: string;
  historyCompare: Comparison;
  historyRestore: Restored;
  historyRestoreBlock: Restored;
  historyName: Version;
  historyForget: null;
  historyClear: null;
  historyStats: HistoryStats;
  historySeal: null;
  assetImport: ImageAsset;
  prepareAssets: SavePlan;
  revealAsset: null;
  authorship: { cleared: boolean; ranges: Span[] };
  aiSettings: AiSettings;
  configureAi: AiSettings;
  aiProxyPassword: AiSettings;
  configureAiActions: AiSettings;
  aiCatalog: AiCatalog;
  aiCatalogRefresh: AiCatalog;
  aiTestKey: { ok: true };
  aiTestProxy: { millis: number; ok: true };
  startAi: string;
  aiUpdate: AiUpdate;
  cancelAi: null;
  releaseAi: null;
}
