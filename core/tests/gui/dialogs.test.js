// The desktop's own file dialogs in the real application, answered with keys as a writer
// answers them: a folder chosen in the folder chooser becomes the workspace; Save As
// suggests the document's name in the workspace, its own file, and for a text recovered
// after a crash the file it came from, and asks before replacing a file; `kimbet FOLDER`
// opens the folder as the window's workspace, at the start and handed to a running window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { APP, Session } from "./app.js";
import { launchAgain, until } from "./harness.js";

let run;
let folder;

// The choosers are windows of the program's own, out of the driver's reach: xdotool finds
// them on the display and types into them.
function xdotool(...args) {
  return spawnSync("xdotool", args, { encoding: "utf8" });
}
function windows(...search) {
  const found = xdotool("search", "--onlyvisible", ...search);
  return found.status === 0 ? found.stdout.trim().split("\n") : [];
}
const titled = (title) => windows("--name", `^${title}$`);
const programWindows = () => windows("--pid", String(run.run.app));

// Puts the keys into the visible window `id`, as typed there.
function keys(id, ...sequence) {
  const focused = xdotool("windowfocus", "--sync", id);
  assert.equal(focused.status, 0, focused.stderr);
  for (const step of sequence) {
    const sent = step.type ? xdotool("type", "--delay", "20", step.type) : xdotool("key", "--clearmodifiers", step);
    assert.equal(sent.status, 0, sent.stderr);
  }
}

// Presses Return in the save chooser titled "Save as", taking the place it suggests, and
// answers the question that the file is there already with Return (replace) as well.
async function saveReplacing() {
  const chooser = await until(() => titled("Save as")[0], "the save chooser");
  const known = new Set(programWindows());
  keys(chooser, "Return");
  const question = await until(() => programWindows().find((id) => !known.has(id)), "the question over the chooser");
  keys(question, "Return");
}

// Waits for the chooser titled `title` and answers it with `path` typed as its location.
// The location completes a folder's name as it is typed, and the first Return may only take
// that completion: Return is pressed until the chooser is gone.
async function choose(title, path) {
  const chooser = await until(() => titled(title)[0], `the chooser "${title}"`);
  keys(chooser, "ctrl+l", { type: path });
  await until(() => {
    if (titled(title).length === 0) return true;
    // The chooser may close between the look and the key: a failed key is looked at again.
    xdotool("windowfocus", "--sync", chooser);
    xdotool("key", "Return");
    return false;
  }, `the chooser "${title}" closed`);
}

const rows = () => run.script("return [...document.querySelectorAll('.kb-tree [role=treeitem]')].map((r) => r.dataset.path)");
const activeTab = () => run.script("return document.querySelector('.kb-tab-active > button:first-child')?.textContent ?? ''");
const press = (key, ...modifiers) => {
  const actions = run.driver.actions();
  for (const modifier of modifiers) actions.keyDown(modifier);
  actions.sendKeys(key);
  for (const modifier of modifiers.reverse()) actions.keyUp(modifier);
  return actions.perform();
};

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
  folder = join(run.home.root, "notes");
  mkdirSync(folder);
  writeFileSync(join(folder, "plan.md"), "# Plan\n");
});

after(async () => {
  await run?.end();
});

test("a folder chosen in the folder chooser becomes the workspace", async () => {
  await press("o", Key.CONTROL, Key.SHIFT);
  await choose("Open folder", folder);
  await until(async () => (await rows()).includes(join(folder, "plan.md")), "the folder's tree");
  await run.screenshot("dialogs-folder-chosen");
});

test("Save As suggests the name in the workspace, then the document's own file, asking before replacing it", async () => {
  await press("n", Key.CONTROL);
  await run.mode("source");
  await run.typeAtEnd("source", "Fresh text");
  await press("s", Key.CONTROL);
  // The suggestion taken as it stands: the interface's word for untitled in the workspace folder.
  const saved = join(folder, "Untitled.md");
  keys(await until(() => titled("Save as")[0], "the save chooser"), "Return");
  await run.untilSaved(true);
  assert.equal(readFileSync(saved, "utf8"), "Fresh text");

  await run.typeAtEnd("source", " again");
  await press("s", Key.CONTROL, Key.SHIFT);
  await saveReplacing();
  await run.untilSaved(true);
  assert.equal(readFileSync(saved, "utf8"), "Fresh text again");
});

test("a text recovered after a crash is saved over the file it came from once the writer says so", async () => {
  const path = join(folder, "plan.md");
  await run.open(path);
  await run.mode("source");
  await run.typeAtEnd("source", "\nSteps");
  await run.untilSaved(false);
  // The window's stored session names the tab's unsaved text before the crash.
  await until(async () => {
    const session = (await run.call("request", { request: { type: "windowSession" } })).ok;
    return session?.tabs.some((tab) => tab.path === path && tab.recoveryId !== null);
  }, "the stored session with the unsaved text");
  await run.kill();
  await run.restart();
  // The tab comes back from its unsaved text, a document of no file.
  await until(async () => (await activeTab()).startsWith("Untitled"), "the recovered tab");
  await run.mode("source");
  await run.untilSource("# Plan\n\nSteps");
  await press("s", Key.CONTROL);
  await saveReplacing();
  await run.untilSaved(true);
  assert.equal(readFileSync(path, "utf8"), "# Plan\n\nSteps");
  assert.ok((await activeTab()).startsWith("plan.md"));
});

test("`kimbet FOLDER` opens the folder as the window's workspace, at the start and in a running window", async () => {
  const other = join(run.home.root, "letters");
  mkdirSync(other);
  writeFileSync(join(other, "dear.md"), "Dear reader,\n");
  await run.quit();
  await run.restart({ args: [other] });
  await until(async () => (await rows()).includes(join(other, "dear.md")), "the tree of the folder named at the start");

  const handed = launchAgain([folder, join(other, "dear.md")], run.home.env, APP);
  assert.equal(handed.status, 0, String(handed.stderr));
  await until(async () => (await rows()).includes(join(folder, "plan.md")), "the tree of the folder handed over");
  await until(async () => (await activeTab()).startsWith("dear.md"), "the file handed over beside it");
  await run.screenshot("dialogs-folder-argument");
});
