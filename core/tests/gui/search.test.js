// Search in the real application: the workspace searched and a long search cancelled from
// the panel, a hit opening its file; find and replace all in the writing and the source
// view, each undone in one step (screenshots in the output folder, English and Arabic).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { reopenFromStart, Session } from "./app.js";
import { until } from "./harness.js";

let run;
let folder;

const find = (css) => until(async () => (await run.driver.findElements(By.css(css)))[0], css);
const summary = () => run.script("return document.querySelector('.kb-search-summary')?.textContent ?? ''");
const keys = (...sent) => run.driver.actions().keyDown(Key.CONTROL).sendKeys(...sent).keyUp(Key.CONTROL).perform();

before(async () => {
  run = await Session.start();
  folder = join(run.home.root, "book");
  mkdirSync(join(folder, "long"), { recursive: true });
  writeFileSync(join(folder, "one.md"), "# One\n\nThe needle is here.\n\nAnd a needle again.\n");
  writeFileSync(join(folder, "two.md"), "No match.\n\nA needle on line three.\n");
  // Enough text that a search for a missing word is still running when it is cancelled.
  const filler = `${"lorem ipsum dolor sit amet ".repeat(40)}\n`.repeat(300);
  for (let n = 0; n < 300; n++) writeFileSync(join(folder, "long", `f${n}.md`), filler);
  await reopenFromStart(run, folder);
  await find(`[role=treeitem][data-path="${join(folder, "one.md")}"]`);
});

after(async () => {
  await run?.end();
});

test("the workspace search shows hits by file, and a hit opens its file", async () => {
  await (await find("#kb-rail-search")).click();
  const field = await find(".kb-search input");
  await field.sendKeys("needle", Key.ENTER);
  await until(async () => (await summary()).startsWith("Results: 3"), "the results");
  const files = await run.script("return [...document.querySelectorAll('.kb-search-file bdi')].map((f) => f.textContent).sort()");
  assert.deepEqual(files, ["one.md", "two.md"]);
  await run.screenshot("search-panel-en");
  await (await find(".kb-search-hit")).click();
  await until(
    async () => (await run.script("return document.querySelector('.kb-tab-active > button:first-child')?.textContent ?? ''")).match(/^(one|two)\.md/),
    "the hit's file",
  );
});

test("a long search is cancelled from the panel", async () => {
  const field = await find(".kb-search input");
  await run.script("arguments[0].select()", field);
  // Escape in the field cancels the search that Enter started.
  await field.sendKeys("nowhere to be found", Key.ENTER, Key.ESCAPE);
  await until(async () => (await summary()).startsWith("Results:"), "the end of the search");
  assert.match(await summary(), /Search cancelled/);
});

// Opens the file `name` of the book in `mode`, and answers its view's text shown.
async function openIn(name, text, mode) {
  const path = join(folder, name);
  writeFileSync(path, text);
  await run.open(path);
  await run.mode(mode);
  return path;
}

for (const mode of ["writing", "source"]) {
  test(`replace all in the ${mode} view, then undo`, async () => {
    await openIn(`${mode}.md`, "A cat.\n\nThe cat and the Cat.\n", mode);
    await (await run.editable(mode)).click();
    await keys("h");
    const pattern = await find(".kb-find input");
    await pattern.sendKeys("cat");
    await until(async () => (await run.script("return document.querySelector('.kb-find-status')?.textContent ?? ''")).includes("3"), "the matches");
    // The bar keeps the last replacement; typing takes its place.
    const rows = await run.driver.findElements(By.css(".kb-find-row input"));
    await run.script("arguments[0].select()", rows[1]);
    await rows[1].sendKeys("dog");
    await run.screenshot(`find-replace-${mode}-en`);
    const buttons = await run.driver.findElements(By.css(".kb-find-row:last-child button"));
    await buttons[1].click();
    await until(async () => !(await run.shown(mode)).toLowerCase().includes("cat"), "the replaced text");
    assert.match(await run.shown(mode), /A dog\.[\s\S]*The dog and the dog\./);
    await (await run.editable(mode)).click();
    await keys("z");
    await until(async () => (await run.shown(mode)).includes("The cat and the Cat."), "the text undone");
    await run.script("document.querySelector('.kb-find')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
  });
}

test("the search panel and find bar in Arabic", async () => {
  await run.configure({ language: "ar" });
  await until(async () => (await run.script("return document.documentElement.dir")) === "rtl", "Arabic");
  await keys("f");
  await find(".kb-find input");
  await new Promise((resolve) => setTimeout(resolve, 500));
  await run.screenshot("search-panel-ar");
  await run.configure({ language: "en" });
});
