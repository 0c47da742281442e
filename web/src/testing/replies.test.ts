// The contract between the core and the fake core the page's tests run against: one walk
// through the requests the page sends, on real files, answered by each, every reply checked
// against the shape the core declares for its kind (reply-shapes.gen.ts). A member renamed
// on one side only fails here. The core's side runs where KIMBET_HEADLESS names the
// headless driver (the build's test).
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import type { Replies } from "../services/replies";
import type { Query, RequestKind, Requests } from "../services/requests.gen";
import { FakeCore } from "./fake-core";
import { headlessCore } from "./headless";
import { departures } from "./reply-shape";

const headless = process.env["KIMBET_HEADLESS"];

type Kind = keyof Replies & RequestKind;

/** Sends one request and answers its reply; a rejection fails the walk, naming the kind. */
type Ask = <K extends Kind>(kind: K, fields: Requests[K]) => Promise<Replies[K]>;

// The files of the walk, by path under the workspace folder.
const FILES: Record<string, string> = {
  "notes.md": "# Notes\n\nA line with a word.\n\n## Part\n\nMore words here.\n",
  "sub/other.md": "Other\n",
};
// A picture of one pixel.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const QUERY: Query = { pattern: "word", regex: false, caseSensitive: false, wholeWord: false, lang: "en" };

interface Side {
  ask: Ask;
  root: string;
  /** Runs after a save, where the side keeps no versions of its own. */
  saved(id: string): void;
}

// The requests of a writer's session, each answered before the next goes out.
async function walk({ ask, root, saved }: Side): Promise<void> {
  const settings = await ask("settings", {});
  await ask("configure", { settings });
  await ask("workspace", { path: root });
  await ask("directory", { path: root, offset: 0 });
  await ask("files", {});
  await ask("events", { after: 0 });

  const opened = await ask("open", { path: `${root}/notes.md` });
  const id = opened.id;
  await ask("chunk", { id, from: 0, length: 100 });
  await ask("outline", { id, revision: opened.revision });
  await ask("statuses", { ids: [id] });
  const edited = await ask("edit", { id, revision: opened.revision, changes: [{ from: 0, to: 0, insert: "Hi " }] });
  await ask("authorship", { id });
  await ask("textSearch", { id, revision: edited.revision, segments: [{ text: "a word", from: 0 }], query: QUERY });
  await ask("fileSearch", { id, query: QUERY, from: 0, to: 30, replacement: "term" });
  await ask("cancelSearch", { id: "search-1" });
  await ask("save", { id });
  saved(id);

  await ask("reviewConflict", { id });
  await ask("gitReview", { id });
  const status = await ask("status", { id });
  const prepared = await ask("prepareDisk", { id, revision: edited.revision, expected: status.token });
  await ask("diskChunk", { id, token: prepared.token, from: 0 });
  const adopted = await ask("adoptDisk", { id, token: prepared.token });
  const after = await ask("status", { id });
  const kept = await ask("keepMine", { id, revision: adopted.revision, expected: after.token });
  const revision = kept.info.revision;

  const versions = await ask("historyList", { id });
  const version = (versions[0] ?? { id: 0 }).id;
  await ask("historyText", { version });
  await ask("historyCompare", { id, version });
  await ask("historyName", { version, name: "First" });
  await ask("historyStats", {});
  await ask("historySeal", { id });
  await ask("historyRestore", { id, version });

  const picture = await ask("assetImport", { id, input: { kind: "bytes", name: "dot.png", base64: PNG } });
  await ask("image", { id, src: picture.src });
  await ask("prepareAssets", { id, path: `${root}/sub/moved.md`, revision });
  await ask("revealAsset", { id, src: picture.src });

  const exporting = await ask("convert", {
    input: { kind: "export", id, revision, path: `${root}/notes.html`, format: "html", pageNumbers: false, breakBeforeH1: false, bookmarks: true },
  });
  await ask("conversion", { id: exporting });
  await ask("cancelConversion", { id: exporting });
  await ask("releaseConversion", { id: exporting });

  const draft = await ask("openUntitled", { text: "Draft" });
  await ask("edit", { id: draft.id, revision: draft.revision, changes: [{ from: 5, to: 5, insert: "!" }] });
  await ask("recoveries", {});
  await ask("close", { id: draft.id, discard: true });

  const made = await ask("createDirectory", { path: `${root}/new` });
  const renamed = await ask("renamePath", { path: made, name: "renamed" });
  const moved = await ask("movePath", { from: renamed, to: `${root}/sub` });
  await ask("removeDirectory", { path: moved.path });
  await ask("trash", { paths: [`${root}/gone`] });
  await ask("readText", { path: `${root}/sub/other.md` });
  await ask("locateDropped", { name: "other.md", size: 6, modifiedMs: 0 });

  await ask("recent", {});
  await ask("forgetRecent", { path: `${root}/notes.md` });
  await ask("clearRecent", {});
  await ask("duplicateTheme", { name: "Mine", tokens: { accent: "#123456" } });
  await ask("themes", {});
  await ask("revealThemes", {});
  await ask("defaultApp", {});
  await ask("setDefaultApp", {});
  await ask("setTextDefaultApp", {});
  await ask("aiSettings", {});
  await ask("aiCatalog", {});

  await ask("historyForget", { id });
  await ask("historyClear", {});
  await ask("close", { id, discard: true });
}

// The requests the fake core does not answer, which the page sends to the core alone.
async function walkCoreAlone({ ask, root }: Side): Promise<void> {
  await ask("windowSession", {});
  await ask("ready", {});
  await ask("firstRun", {});
  await ask("openedFiles", {});
  await ask("exportTemplates", {});
  const opened = await ask("open", { path: `${root}/sub/other.md` });
  await ask("locate", { id: opened.id, line: 1 });
  await ask("markdownAst", { id: opened.id });
  await ask("revealDocument", { id: opened.id });
  await ask("revealPath", { path: root });
  await ask("rename", { id: opened.id, name: "again.md" });
  await ask("close", { id: opened.id, discard: true });
}

// An Ask over `send` that notes where each reply departs from its declared shape.
function recorder(send: (kind: string, fields: object) => Promise<unknown>) {
  const found: string[] = [];
  const ask: Ask = async (kind, fields) => {
    const reply = await send(kind, fields);
    found.push(...departures(kind, reply));
    return reply as Replies[typeof kind];
  };
  return { ask, found };
}

// The walk's files, written under a fresh folder.
function folder(): string {
  const root = mkdtempSync(path.join(tmpdir(), "kimbet-replies-"));
  for (const [name, text] of Object.entries(FILES)) {
    mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    writeFileSync(path.join(root, name), text);
  }
  return root;
}

describe("the replies of both cores fit the core's declarations", () => {
  it("for the fake core", async () => {
    const fake = new FakeCore();
    const root = "/home/writer/notes";
    fake.folders.set(root, []);
    for (const [name, text] of Object.entries(FILES)) {
      const file = `${root}/${name}`;
      if (!fake.exists(path.dirname(file))) fake.add(path.dirname(file), true);
      fake.add(file, false);
      fake.disk.set(file, text);
    }
    const { ask, found } = recorder(async (kind, fields) => {
      try {
        return await fake.invoke("request", { args: { request: { type: kind, ...fields } } });
      } catch (error) {
        throw new Error(`${kind} was refused: ${JSON.stringify(error)}`);
      }
    });
    await walk({ ask, root, saved: (id) => fake.record(fake.docs.get(id) as Parameters<FakeCore["record"]>[0], "edit") });
    expect(found).toEqual([]);
  });

  it.skipIf(!headless)(
    "for the core itself",
    async () => {
      const root = folder();
      const core = headlessCore(headless as string);
      try {
        const { ask, found } = recorder(async (kind, fields) => {
          const answer = await core.ask({ type: kind, ...fields });
          if (!("ok" in answer)) throw new Error(`${kind} was refused: ${JSON.stringify(answer.err)}`);
          return answer.ok;
        });
        const side = { ask, root, saved: () => {} };
        await walk(side);
        await walkCoreAlone(side);
        expect(found).toEqual([]);
      } finally {
        await core.end();
        rmSync(root, { recursive: true, force: true });
      }
    },
    120_000,
  );
});
