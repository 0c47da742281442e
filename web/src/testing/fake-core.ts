// A fake core behind the bridge for tests: documents as plain texts with revisions, edit
// batches checked as the core checks them, and every call logged. `hold` makes calls of a
// kind wait until the test lets them go, to see what the page does meanwhile.
import type { Bridge, Payload } from "../services/bridge";
import type { Chunk, DefaultAppStatus, DocumentInfo, RecentEntry, Theme } from "../services/replies";
import type { Change, Settings } from "../services/requests.gen";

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

const localized = (key: string, labels?: Record<string, string>, values?: Record<string, string>) => ({
  code: "Localized",
  message: { key, ...(labels ? { labels } : {}), ...(values ? { values } : {}) },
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

export class FakeCore implements Bridge {
  readonly label: string;
  readonly calls: Call[] = [];
  readonly docs = new Map<string, FakeDocument>();
  readonly disk = new Map<string, string>();
  /** Paths another window owns. */
  readonly elsewhere = new Map<string, string>();
  settings: Settings | null = null;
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

  private create(path: string | null, text: string): FakeDocument {
    const doc = { id: `doc-${this.nextId++}`, path, text, revision: 0, savedRevision: 0 };
    this.docs.set(doc.id, doc);
    return doc;
  }

  private answer(r: Record<string, unknown> & { type: string }): unknown {
    switch (r.type) {
      case "open": {
        const path = r["path"] as string | null;
        if (path !== null && this.elsewhere.has(path)) throw { code: "OtherWindow", message: this.elsewhere.get(path) };
        const known = [...this.docs.values()].find((d) => path !== null && d.path === path);
        return this.info(known ?? this.create(path, path === null ? "" : (this.disk.get(path) ?? "")));
      }
      case "recover": {
        const kept = this.recoveries.get(r["id"] as string);
        if (kept === undefined) throw localized("backend.recoveryMissing");
        this.recoveries.delete(r["id"] as string);
        const doc = this.create(kept.path, kept.text);
        doc.revision = 1;
        return this.info(doc);
      }
      case "openUntitled":
        return this.info(this.create(null, r["text"] as string));
      case "chunk": {
        const doc = this.doc(r["id"] as string);
        const from = Math.min(r["from"] as number, doc.text.length);
        const to = Math.min(doc.text.length, from + Math.min(r["length"] as number, 262_144));
        const chunk: Chunk = { from, to, revision: doc.revision, startLine: 1, text: doc.text.slice(from, to), total: doc.text.length };
        return chunk;
      }
      case "edit": {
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
        return this.info(doc);
      }
      case "save": {
        const doc = this.doc(r["id"] as string);
        const path = (r["path"] as string | null) ?? doc.path;
        if (path === null) throw localized("backend.saveFirst");
        doc.path = path;
        this.disk.set(path, doc.text);
        doc.savedRevision = doc.revision;
        return this.info(doc);
      }
      case "close": {
        const doc = this.doc(r["id"] as string);
        if (!r["discard"] && doc.revision !== doc.savedRevision) throw localized("backend.documentSaved");
        this.docs.delete(doc.id);
        return null;
      }
      case "statuses": {
        const ids = r["ids"] as string[];
        if (ids.length > 1000) throw localized("backend.limit", { subject: "ui.newTab" }, { limit: "1000" });
        const out: Record<string, unknown> = {};
        for (const id of ids) {
          const doc = this.docs.get(id);
          if (doc) out[id] = { external: false, message: null, state: "ready", token: "t" };
        }
        return out;
      }
      case "outline": {
        const doc = this.doc(r["id"] as string);
        if (r["revision"] !== doc.revision) throw { code: "Revision" };
        return { headings: [], revision: doc.revision };
      }
      case "image": {
        this.doc(r["id"] as string);
        const url = this.images.get(r["src"] as string);
        if (url === undefined) throw localized("backend.imageMissing");
        return url;
      }
      case "events":
        return this.events.filter((event) => event.sequence > (r["after"] as number));
      case "settings":
        return this.settings ?? DEFAULT_SETTINGS;
      case "configure": {
        const refused = refusal(r["settings"] as Settings);
        if (refused) throw refused;
        this.settings = r["settings"] as Settings;
        return null;
      }
      case "recent":
        return this.recent.map((entry) => ({ ...entry }));
      case "forgetRecent": {
        const at = this.recent.findIndex((entry) => entry.path === r["path"]);
        if (at >= 0) this.recent.splice(at, 1);
        return null;
      }
      case "clearRecent":
        this.recent.length = 0;
        return null;
      case "recoveries":
        return [...this.recoveries].map(([id, kept]) => ({
          id, path: kept.path, name: kept.path?.split("/").pop() ?? "Untitled", bom: false, eol: "LF", kind: "markdown", encoding: "UTF-8", edited: null,
        }));
      case "themes":
        return this.themes;
      case "duplicateTheme": {
        const base = (r["name"] as string).replace(/[^\p{L}\p{N}]/gu, "-").replace(/^-+|-+$/g, "") || "theme";
        let id = base;
        for (let n = 2; this.themes.some((theme) => theme.id === id); n++) id = `${base}-${n}`;
        const tokens = r["tokens"] as Record<string, string>;
        this.themes.push({ id, name: r["name"] as string, dark: false, tokens, fonts: { interface: "", writing: "", code: "" }, faces: [], css: "", problem: null });
        return id;
      }
      case "revealThemes":
        return "/data/themes";
      case "defaultApp":
      case "setDefaultApp":
      case "setTextDefaultApp":
        return (this.defaultApp.length > 1 ? this.defaultApp.shift() : this.defaultApp[0]) as DefaultAppStatus;
      default:
        throw `unknown variant \`${r.type}\``;
    }
  }
}

/** Lets every promise callback queued so far run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((go) => setTimeout(go, 0));
}
