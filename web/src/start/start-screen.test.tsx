// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import { request } from "../services/request";
import { register } from "../shell/commands";
import { FakeCore, settle } from "../testing/fake-core";
import { offer } from "./recent";
import { StartScreen } from "./start-screen";

let core: FakeCore;
let root: HTMLElement;

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  core.recent.push({ path: "/w/here.md", kind: "file", missing: false }, { path: "/w/gone.md", kind: "file", missing: true });
  core.recoveries.set("r1", { path: null, text: "draft" });
  offer(await request("recoveries", {}));
  root = document.createElement("div");
  document.body.append(root);
  render(<StartScreen />, root);
  // The screen reads the list when it shows.
  await vi.waitFor(() => expect(items()).toHaveLength(2));
});

afterEach(() => {
  render(null, root);
  root.remove();
});

const items = () => [...root.querySelectorAll(".kb-recent li")];
const button = (label: string) => [...root.querySelectorAll("button")].find((b) => b.textContent === label || b.getAttribute("aria-label") === label);

describe("the start screen", () => {
  it("lists recent files with the missing one marked and not openable", () => {
    expect(items().map((li) => [li.querySelector(".kb-start-name")?.textContent, li.classList.contains("kb-recent-missing")])).toEqual([
      ["here.md", false],
      ["gone.md", true],
    ]);
    expect(items()[1]?.querySelector<HTMLButtonElement>(".kb-start-open")?.disabled).toBe(true);
    expect(items()[1]?.textContent).toContain("Missing");
  });

  it("forgets one file, then clears the list", async () => {
    button("Remove gone.md from the list")?.click();
    await settle();
    expect(items()).toHaveLength(1);
    button("Clear list")?.click();
    await settle();
    expect([items().length, root.textContent?.includes("No recent files.")]).toEqual([0, true]);
    expect(
      core
        .requests()
        .map((r) => r.type)
        .filter((type) => type.endsWith("Recent")),
    ).toEqual(["forgetRecent", "clearRecent"]);
  });

  it("begins with New, Open and Open folder, each running its command once registered", async () => {
    const ran: string[] = [];
    const begin: Array<[string, string]> = [
      ["file.new", "ui.newDocument"],
      ["file.open", "ui.open"],
      ["file.openFolder", "ui.openWorkspace"],
    ];
    for (const [id, titleKey] of begin) register({ id, titleKey, binding: null, run: () => void ran.push(id) });
    await settle();
    const buttons = [...root.querySelectorAll<HTMLButtonElement>(".kb-start-begin button")];
    expect(buttons.map((b) => b.textContent)).toEqual(["New", "Open", "Open folder"]);
    for (const b of buttons) b.click();
    expect(ran).toEqual(["file.new", "file.open", "file.openFolder"]);
  });

  it("offers the unsaved text until it is recovered or discarded", async () => {
    expect(root.querySelector(".kb-recoveries")?.textContent).toContain("Untitled");
    button("Discard")?.click();
    await settle();
    expect(root.querySelector(".kb-recoveries")).toBeNull();
    expect(core.requests("close")).toMatchObject([{ discard: true }]);
  });
});
