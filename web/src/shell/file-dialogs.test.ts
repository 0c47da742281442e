// The page's side of the file dialogs: what it sends for each thing the writer asks, checked
// against the shared case file (core/tests/fixtures/dialogs/calls.json) that the desktop's
// suite sets its choosers up from, so both sides read the same fields.
import { readFileSync } from "node:fs";
import { beforeEach, describe, expect, it } from "vitest";
import { useBridge, type Bridge, type Payload } from "../services/bridge";
import type { DocumentInfo, Recovery } from "../services/replies";
import { workspace } from "../stores/tabs";
import { chooseDocuments, chooseFolder, chooseSavePath, saveStartsIn } from "./file-dialogs";

interface PageCall {
  case: string;
  page: { asks: "documents" | "folder" | "savePath"; info?: Partial<DocumentInfo>; recoveries?: Partial<Recovery>[]; workspace?: string };
  cmd: string;
  args: Record<string, unknown>;
}

const calls = (
  JSON.parse(readFileSync(new URL("../../../core/tests/fixtures/dialogs/calls.json", import.meta.url), "utf8")) as {
    calls: PageCall[];
  }
).calls;

// A desktop whose dialogs answer `chosen` and whose core keeps `recoveries`.
class Desktop implements Bridge {
  readonly label = "main";
  readonly dialogs: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  constructor(
    private readonly chosen: unknown = null,
    private readonly recoveries: unknown = [],
  ) {}
  async invoke(cmd: string, payload: Payload) {
    const args = "args" in payload ? payload.args : {};
    if (cmd === "request") {
      if ((args["request"] as { type: string }).type !== "recoveries") throw new Error(`unexpected ${JSON.stringify(args)}`);
      return typeof this.recoveries === "function" ? this.recoveries() : this.recoveries;
    }
    this.dialogs.push({ cmd, args });
    return this.chosen;
  }
}

function ask(page: PageCall["page"]): Promise<unknown> {
  if (page.asks === "documents") return chooseDocuments();
  if (page.asks === "folder") return chooseFolder();
  return chooseSavePath(page.info as DocumentInfo);
}

beforeEach(() => {
  workspace.value = null;
});

describe("the file dialogs the page asks for", () => {
  it.each(calls.map((c) => [c.case, c] as const))("%s", async (_, call) => {
    const desktop = new Desktop(null, call.page.recoveries ?? []);
    useBridge(desktop);
    workspace.value = call.page.workspace ?? null;
    await ask(call.page);
    expect(desktop.dialogs).toEqual([{ cmd: call.cmd, args: call.args }]);
  });

  it("saves a new document under the interface's word for untitled when the recovery records cannot be read", async () => {
    const desktop = new Desktop(null, () => Promise.reject({ code: "Database" }));
    useBridge(desktop);
    await chooseSavePath({ id: "r1", path: null, name: "未命名.md" } as DocumentInfo);
    expect((desktop.dialogs[0]?.args["options"] as { defaultPath: string }).defaultPath).toBe("Untitled.md");
  });

  it("saves a document made in a folder of the file tree in that folder, before the workspace", async () => {
    const desktop = new Desktop(null, []);
    useBridge(desktop);
    workspace.value = "/home/w/book";
    saveStartsIn("n7", "/home/w/book/chapters");
    await chooseSavePath({ id: "n7", path: null, name: "未命名.md" } as DocumentInfo);
    await chooseSavePath({ id: "n8", path: null, name: "未命名.md" } as DocumentInfo);
    expect(desktop.dialogs.map((call) => (call.args["options"] as { defaultPath: string }).defaultPath)).toEqual([
      "/home/w/book/chapters/Untitled.md",
      "/home/w/book/Untitled.md",
    ]);
  });
});

describe("the writer's answers", () => {
  it.each([
    ["documents", null, []],
    ["documents", "/a.md", ["/a.md"]],
    ["documents", ["/a.md", "/b.txt"], ["/a.md", "/b.txt"]],
    ["folder", null, null],
    ["folder", "/notes", "/notes"],
    ["folder", ["/notes"], "/notes"],
    ["folder", [], null],
    ["savePath", null, null],
    ["savePath", "/notes/plan.md", "/notes/plan.md"],
  ] as const)("%s answered %j gives %j", async (asks, chosen, given) => {
    useBridge(new Desktop(chosen));
    await expect(ask({ asks, info: { id: "d", path: "/a.md", name: "a.md" } })).resolves.toEqual(given);
  });
});
