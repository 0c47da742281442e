// The workspace in the real application: a folder reopened from the start screen, its big
// folder read page by page, a file renamed in place, a move onto a taken name replaced and
// undone, a file sent to the Trash, a file made by another program shown, quick open, and
// the tree in English and Arabic (screenshots in the output folder).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { reopenFromStart, Session } from "./app.js";
import { until } from "./harness.js";

let run;
let folder;

const rows = () => run.script("return [...document.querySelectorAll('.kb-tree [role=treeitem]')].map((r) => r.dataset.path)");
const row = (path) => until(async () => (await run.driver.findElements(By.css(`[role=treeitem][data-path="${path}"]`)))[0], path);
// Puts the keyboard focus on a row, as the arrow keys would, without opening its file.
const focus = async (path) => run.script("arguments[0].focus()", await row(path));
const click = async (css) => (await until(async () => (await run.driver.findElements(By.css(css)))[0], css)).click();

// A drag of one tree row onto another, as the page's drag and drop events carry it.
const drag = (from, to) =>
  run.script(
    `const [from, to] = arguments;
     const data = new DataTransfer();
     const fire = (type, path) => document.querySelector('[data-path="' + path + '"]')
       .dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
     fire("dragstart", from);
     fire("dragover", to);
     fire("drop", to);`,
    from,
    to,
  );

before(async () => {
  run = await Session.start();
  folder = join(run.home.root, "notes");
  mkdirSync(join(folder, "drafts"), { recursive: true });
  for (let n = 0; n < 450; n++) writeFileSync(join(folder, `n${String(n).padStart(3, "0")}.md`), `# Note ${n}\n`);
  writeFileSync(join(folder, "a.md"), "moved copy\n");
  writeFileSync(join(folder, "drafts", "a.md"), "kept copy\n");
  await reopenFromStart(run, folder);
  await until(async () => (await rows()).length === 200, "the first page");
});

after(async () => {
  await run?.end();
});

test("a big folder is read page by page, folders first", async () => {
  for (const count of [400, 452]) {
    await click(".kb-tree-more");
    await until(async () => (await rows()).length === count, `${count} rows`);
  }
  assert.equal((await run.driver.findElements(By.css(".kb-tree-more"))).length, 0);
  // Sorted once every page is in: the folder first, then names in order.
  const all = await rows();
  assert.equal(all[0], join(folder, "drafts"));
  assert.deepEqual(all.slice(1, 4), ["a.md", "n000.md", "n001.md"].map((name) => join(folder, name)));
  await run.screenshot("workspace-tree-en");
});

test("a file is renamed in place", async () => {
  await focus(join(folder, "n000.md"));
  await run.driver.actions().sendKeys(Key.F2).perform();
  const field = await until(async () => (await run.driver.findElements(By.css(".kb-tree-name")))[0], "the name field");
  assert.equal(await field.getAttribute("value"), "n000.md");
  await run.script("arguments[0].select()", field);
  await field.sendKeys("first note.md", Key.ENTER);
  await row(join(folder, "first note.md"));
  assert.equal(existsSync(join(folder, "n000.md")), false);
  assert.equal(readFileSync(join(folder, "first note.md"), "utf8"), "# Note 0\n");
});

test("a move onto a taken name asks, replaces, and is undone", async () => {
  await drag(join(folder, "a.md"), join(folder, "drafts"));
  const choices = await until(async () => {
    const found = await run.driver.findElements(By.css(".kb-dialog-choices button"));
    return found.length === 3 ? found : null;
  }, "the name-taken question");
  assert.deepEqual(await Promise.all(choices.map((c) => c.getText())), ["Keep both", "Replace", "Cancel"]);
  await run.screenshot("workspace-name-taken-en");
  await choices[1].click();
  const moved = join(folder, "drafts", "a.md");
  await until(() => !existsSync(join(folder, "a.md")) && existsSync(moved) && readFileSync(moved, "utf8") === "moved copy\n", "the move");
  const undo = await until(async () => {
    const notices = await run.notices();
    return notices.some((n) => n.action === "Undo");
  }, "the undo offer");
  assert.ok(undo);
  await click(".kb-notice button:not([aria-label])");
  await until(() => existsSync(join(folder, "a.md")) && existsSync(moved) && readFileSync(moved, "utf8") === "kept copy\n", "the undo");
  assert.equal(readFileSync(join(folder, "a.md"), "utf8"), "moved copy\n");
  assert.equal(readFileSync(join(folder, "drafts", "a.md"), "utf8"), "kept copy\n");
});

test("a file goes to the Trash", async () => {
  await focus(join(folder, "n001.md"));
  await run.driver.actions().sendKeys(Key.DELETE).perform();
  await until(() => !existsSync(join(folder, "n001.md")), "the file gone");
  assert.ok(existsSync(join(run.home.env.XDG_DATA_HOME, "Trash", "files", "n001.md")));
  await until(async () => !(await rows()).includes(join(folder, "n001.md")), "the row gone");
});

test("a file another program makes shows in the tree", async () => {
  writeFileSync(join(folder, "from elsewhere.md"), "hello\n");
  await row(join(folder, "from elsewhere.md"));
});

test("quick open finds a file by part of its name", async () => {
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys("p").keyUp(Key.CONTROL).perform();
  const field = await until(async () => (await run.driver.findElements(By.css(".kb-quick-open input")))[0], "quick open");
  await field.sendKeys("first", Key.ENTER);
  await until(
    async () => (await run.script("return document.querySelector('.kb-tab-active > button:first-child')?.textContent ?? ''")).startsWith("first note.md"),
    "the opened file",
  );
});

test("the tree reads right to left in Arabic", async () => {
  await run.configure({ language: "ar" });
  await until(async () => (await run.script("return document.documentElement.dir")) === "rtl", "Arabic");
  await new Promise((resolve) => setTimeout(resolve, 500));
  await run.screenshot("workspace-tree-ar");
  await run.configure({ language: "en" });
});
