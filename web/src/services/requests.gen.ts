// Written by tools/request_types from the core's request field tables; a build test
// fails when this file and the tables differ. Write it again, never by hand.

export type Settings = {
  language: string;
  restoreSession: boolean;
  autosave: boolean;
  autosaveMs: number;
  displayZoom: number;
  mode: "writing" | "split" | "source";
  immersive: boolean;
  typewriter: boolean;
  focusParagraph: boolean;
  focusUnit: "paragraph" | "sentence";
  measure: number;
  tableAutoWidth: boolean;
  hyphenate: boolean;
  invertedMarks: boolean;
  thaiSegmentation: boolean;
  markdownKeysPassThrough: boolean;
  hijriDates: boolean;
  sourceWrap: boolean;
  selectionToolbar: "auto" | "always" | "never";
  navigationStrip: boolean;
  splitFollow: boolean;
  sidebarWidth: number;
  spacing: number;
  spacingChosen: boolean;
  headingRules: boolean;
  headingRulesChosen: boolean;
  interfaceFont: "system" | "noto-sans" | "inter";
  writingFont: "system" | "noto-sans" | "inter" | "noto-serif" | "mono" | "atkinson" | "pretendard";
  codeFont: "system" | "jetbrains-mono";
  promptDefaultApp: boolean;
  defaultAppAskedAt: number;
  showTextFiles: boolean;
  theme: string;
  themeLight: string;
  themeDark: string;
  themeChosen: boolean;
  telemetry: boolean;
  versionHistory: boolean;
  screenshotShortcut: string;
  shortcuts: Record<string, string | null>;
  exportTemplates: Record<string, string>;
  exportVertical: Record<string, boolean>;
};

export type Proxy = {
  mode: "system" | "none" | "custom";
  scheme: "http" | "https" | "socks5";
  host: string;
  port: number;
  username: string;
};

export type Config = {
  enabled: boolean;
  provider: string;
  model: string;
  customBaseUrl: string;
  showAuthorship: boolean;
  proxy: Proxy;
  barLimit: number;
};

export type ModelChoice = {
  provider: string;
  model: string;
};

export type Action = {
  id: string;
  builtin: boolean;
  name: string | null;
  icon: string | null;
  prompt: string | null;
  model: ModelChoice | null;
  output: "replace" | "show" | null;
  showInBar: boolean | null;
  order: number | null;
};

export type Input = {
  id: string;
  revision: number;
  text: string;
  instruction: string;
  model: ModelChoice | null;
  action: string | null;
};

export type Highlighted = {
  parts: Array<[string, string]>;
};

export type Formula = {
  tex: string;
  display: boolean;
  html: string;
};

export type Diagram = {
  source: string;
  svg: string;
  png: string;
};

export type PageChoices = {
  pageNumbers: boolean;
  breakBeforeH1: boolean;
  bookmarks: boolean;
};

export type EditorLocation = {
  sourceAnchor: number;
  sourceHead: number;
  writingAnchor: number;
  writingHead: number;
  sourceScroll: number;
  writingScroll: number;
  offset: number;
};

export type TabSnapshot = {
  key: string;
  path: string | null;
  recoveryId: string | null;
  name: string;
  mode: "writing" | "split" | "source";
  location: EditorLocation;
  readOnly?: boolean;
};

export type WindowSnapshot = {
  id: string;
  workspace: string | null;
  tabs: Array<TabSnapshot>;
  active: string;
  width: number;
  height: number;
  x: number | null;
  y: number | null;
};

export type TextSegment = {
  text: string;
  from: number;
};

export type Query = {
  pattern: string;
  regex: boolean;
  caseSensitive: boolean;
  wholeWord: boolean;
  lang: string;
};

export type Change = {
  from: number;
  to: number;
  insert: string;
};

export type Span = {
  from: number;
  to: number;
  at: number;
};

export type Labels = {
  image: string;
  links: string;
};

export type Options = {
  id: string;
  revision: number;
  preset: string;
  imageStrategy: "embed" | "steps" | "keep-url" | null;
  theme: string | null;
  highlight: Array<Highlighted>;
  math: Array<Formula>;
  mathStyle: string;
  diagrams: Array<Diagram>;
  alerts: Record<string, string>;
  notes: string;
  lang: string;
  palette: Record<string, string>;
  spacing: number;
  headingRules: boolean;
  invertedMarks: boolean;
  labels: Labels;
};

export type LongOptions = {
  ratio: "whole" | "3:4" | "9:16" | "1:1" | "2.35:1";
  width: number;
  scale: number;
  breaks: "headings" | "auto";
  watermark: string;
  pageNumbers: boolean;
};

export type SiteOptions = {
  generator: "hugo" | "jekyll" | "astro" | "hexo";
  folder: string;
  slug: string;
  date: string;
  draft: boolean;
  replace: boolean;
};

export interface Requests {
  aiSettings: Record<string, never>;
  configureAi: {
    config: Config;
    key?: string | null;
  };
  aiProxyPassword: {
    password: string;
  };
  configureAiActions: {
    actions: Array<Action>;
  };
  aiCatalog: Record<string, never>;
  aiCatalogRefresh: Record<string, never>;
  aiTestKey: Record<string, never>;
  aiTestProxy: Record<string, never>;
  startAi: {
    input: Input;
  };
  aiUpdate: {
    id: string;
    offset: number;
  };
  cancelAi: {
    id: string;
  };
  releaseAi: {
    id: string;
  };
  convert: {
    input:
      | ({ kind: "import" } & {
        path: string;
        picture?: string;
      })
      | ({ kind: "export" } & {
        id: string;
        revision: number;
        path?: string | null;
        format: "html" | "docx" | "hwpx" | "pdf" | "png" | "print";
        letter?: boolean;
        highlight?: Array<Highlighted>;
        math?: Array<Formula>;
        math_style?: string;
        fonts?: string;
        alerts?: Record<string, string>;
        diagrams?: Array<Diagram>;
        notes?: string;
        picture?: string;
        lang?: string;
        palette?: Record<string, string>;
        margin_mm?: number;
        spacing?: number;
        headingRules?: boolean;
        invertedMarks?: boolean;
        template?: string | null;
        vertical?: boolean;
      } & PageChoices);
  };
  conversion: {
    id: string;
  };
  cancelConversion: {
    id: string;
  };
  releaseConversion: {
    id: string;
  };
  openConversion: {
    id: string;
  };
  acceptImport: {
    id: string;
    markdown: string;
  };
  statuses: {
    ids: Array<string>;
  };
  reviewConflict: {
    id: string;
  };
  gitReview: {
    id: string;
  };
  prepareDisk: {
    id: string;
    revision: number;
    expected?: string | null;
  };
  diskChunk: {
    id: string;
    token: string;
    from: number;
  };
  adoptDisk: {
    id: string;
    token: string;
  };
  keepMine: {
    id: string;
    revision: number;
    expected: string;
  };
  outline: {
    id: string;
    revision: number;
  };
  windowSession: Record<string, never>;
  saveWindow: {
    snapshot: WindowSnapshot;
  };
  windowClosed: Record<string, never>;
  assetImport: {
    id: string;
    input:
      | ({ kind: "file" } & {
        path: string;
      })
      | ({ kind: "bytes" } & {
        name: string;
        base64: string;
      })
      | ({ kind: "numbered" } & {
        name: string;
        base64: string;
      })
      | ({ kind: "rename" } & {
        src: string;
        name: string;
      });
  };
  prepareAssets: {
    id: string;
    path: string;
    revision: number;
  };
  revealAsset: {
    id: string;
    src: string;
  };
  openedFiles: Record<string, never>;
  textSearch: {
    id: string;
    revision: number;
    segments: Array<TextSegment>;
    query: Query;
    replacement?: string | null;
  };
  fileSearch: {
    id: string;
    query: Query;
    from: number;
    to: number;
    replacement?: string | null;
  };
  ready: Record<string, never>;
  locate: {
    id: string;
    line: number;
  };
  open: {
    path?: string | null;
  };
  openUntitled: {
    text: string;
  };
  chunk: {
    id: string;
    from: number;
    length: number;
  };
  edit: {
    id: string;
    revision: number;
    changes: Array<Change>;
    authorship?: Array<Span> | null;
  };
  authorship: {
    id: string;
  };
  save: {
    id: string;
    path?: string | null;
  };
  rename: {
    id: string;
    name: string;
  };
  renamePath: {
    path: string;
    name: string;
  };
  createDirectory: {
    path: string;
  };
  removeDirectory: {
    path: string;
  };
  movePath: {
    from: string;
    to: string;
    collision?: "keepBoth" | "replace" | null;
  };
  trash: {
    paths: Array<string>;
  };
  clearRecent: Record<string, never>;
  revealDocument: {
    id: string;
  };
  revealPath: {
    path: string;
  };
  openExternal: {
    url: string;
  };
  readText: {
    path: string;
  };
  locateDropped: {
    name: string;
    size: number;
    modifiedMs: number;
  };
  forgetRecent: {
    path: string;
  };
  close: {
    id: string;
    discard: boolean;
  };
  markdownAst: {
    id: string;
  };
  image: {
    id: string;
    src: string;
  };
  workspace: {
    path: string;
  };
  directory: {
    path: string;
    offset: number;
  };
  files: Record<string, never>;
  themes: Record<string, never>;
  defaultApp: Record<string, never>;
  setDefaultApp: Record<string, never>;
  setTextDefaultApp: Record<string, never>;
  duplicateTheme: {
    name: string;
    tokens: Record<string, string>;
  };
  revealThemes: Record<string, never>;
  recent: Record<string, never>;
  settings: Record<string, never>;
  firstRun: Record<string, never>;
  configure: {
    settings: Settings;
  };
  recoveries: Record<string, never>;
  recover: {
    id: string;
  };
  events: {
    after: number;
  };
  status: {
    id: string;
  };
  cancelSearch: {
    id: string;
  };
  exportTemplates: Record<string, never>;
  publishPresets: {
    id?: string | null;
  };
  publishPreview: {
  } & Options;
  publishCopy: {
  } & Options;
  publishLongImage: {
    long: LongOptions;
  } & Options;
  publishLongImageSave: {
    long: LongOptions;
    folder: string;
  } & Options;
  publishSiteWrite: {
    site: SiteOptions;
  } & Options;
  publishTestKit: {
    folder: string;
  } & Options;
  clipboardImage: {
    id: string;
    src: string;
  };
  historyList: {
    id: string;
  };
  historyText: {
    version: number;
  };
  historyCompare: {
    id: string;
    version: number;
  };
  historyRestore: {
    id: string;
    version: number;
  };
  historyRestoreBlock: {
    id: string;
    version: number;
    block: number;
  };
  historyName: {
    version: number;
    name?: string | null;
  };
  historyForget: {
    id: string;
  };
  historyClear: Record<string, never>;
  historyStats: Record<string, never>;
  historySeal: {
    id: string;
    cause?: string | null;
  };
  screenshotStart: Record<string, never>;
  screenshotFrame: {
    monitor: number;
  };
  screenshotShown: {
    monitor: number;
  };
  screenshotFinish: {
    output: "clipboard" | "file" | "insert";
    png: string;
    name: string;
  };
  screenshotCancel: Record<string, never>;
  screenshotTake: Record<string, never>;
  screenshotShortcut: {
    accelerator: string;
  };
  screenshotShortcutHold: Record<string, never>;
  screenshotSettings: Record<string, never>;
  screenshotLog: {
    message: string;
  };
}

export type RequestKind = keyof Requests;
export type Request = { [K in RequestKind]: { type: K } & Requests[K] }[RequestKind];
