// The window around the documents in the real application: a new document's tab, title and
// status bar; many tabs and the keys that move between them; the outline's headings taking
// either view to their place; find's matches marked in either view. Screenshots of the tabs,
// the outline and find in English, Arabic and Japanese go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

let run;

const find = (css) => until(async () => (await run.driver.findElements(By.css(css)))[0], css);
const press = (...keys) => {
  const actions = run.driver.actions();
  for (const key of keys.slice(0, -1)) actions.keyDown(key);
  actions.sendKeys(keys.at(-1));
  for (const key of keys.slice(0, -1).reverse()) actions.keyUp(key);
  return actions.perform();
};
const title = async () => (await run.call("plugin:window|title", {})).ok;
const activeIndex = () => run.script("return [...document.querySelectorAll('.kb-tab')].findIndex((t) => t.classList.contains('kb-tab-active'))");
// Whether the element `css` names lies wholly inside the element `within` names, on screen.
const inSight = (css, within) =>
  run.script(
    `const a = document.querySelector(arguments[0])?.getBoundingClientRect();
     const b = document.querySelector(arguments[1])?.getBoundingClientRect();
     return !!a && !!b && a.width > 0 && a.left >= b.left - 1 && a.right <= b.right + 1 && a.top >= b.top - 1 && a.bottom <= b.bottom + 1`,
    css,
    within,
  );

// The language of the window switched, once its texts and direction show it.
async function inLanguage(language) {
  await run.configure({ language });
  await until(async () => (await run.script("return document.documentElement.lang")) === language, `the ${language} texts`);
  await new Promise((resolve) => setTimeout(resolve, 300));
}

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
});

after(async () => {
  await run?.end();
});

test("a new document is called Untitled in its tab and the window's title, and its status bar claims nothing it is not", async () => {
  await press(Key.CONTROL, "n");
  await run.editable("writing");
  assert.equal(await run.script("return document.querySelector('.kb-tab-active > button:first-child').firstChild.textContent"), "Untitled");
  await until(async () => (await title()) === "Untitled — Kimbet", "the window's title");
  // Words, lines, reading time, encoding, line ends, saved state.
  assert.deepEqual(await run.status(), ["0 words", "1 line", "", "UTF-8", "LF", ""]);
  await run.typeAtEnd("writing", "One word");
  await run.untilSaved(false);
  // The counts follow the core's answer to the last key.
  await until(async () => (await run.status()).slice(0, 3).join("|") === "2 words|1 line|1 min read", "the counts of two words");
  await until(async () => (await title()) === "• Untitled — Kimbet", "the unsaved mark in the title");
  await press(Key.CONTROL, "n");
  await until(async () => (await run.texts(".kb-tab > button:first-child")).some((t) => t.startsWith("Untitled 2")), "the second untitled tab");
  // Unchanged, it closes without a question; the first one stays, unsaved.
  await press(Key.CONTROL, "w");
  await until(async () => (await run.texts(".kb-tab")).length === 1, "the second untitled tab closed");
});

test("many tabs scroll, keep the active one in sight, list them all and tell two of the same name apart", async () => {
  const before = (await run.texts(".kb-tab")).length;
  const names = ["intro", "chapter-one", "chapter-two", "chapter-three", "appendix", "glossary", "acknowledgements"];
  for (const name of names) await run.open(run.file(`${name}.md`, `# ${name}\n\nText of ${name}.\n`));
  for (const folder of ["drafts", "final"]) {
    mkdirSync(join(run.home.root, folder), { recursive: true });
    const path = join(run.home.root, folder, "notes.md");
    writeFileSync(path, `# Notes, ${folder}\n`);
    await run.open(path);
  }
  const count = before + names.length + 2;
  // The second "notes.md" is opened while the first one's tab, of the same name, is active.
  await until(async () => (await run.texts(".kb-tab")).length === count, `${count} tabs`);
  assert.ok(await run.script("const s = document.querySelector('.kb-tabs'); return s.scrollWidth > s.clientWidth"), "the tabs overflow the strip");
  const labels = await run.texts(".kb-tab > button:first-child");
  assert.deepEqual(labels.slice(-2), ["notes.mddrafts", "notes.mdfinal"]);
  assert.ok(await inSight(".kb-tab-active", ".kb-tabs"), "the last tab opened is in sight");

  // [keys, the active tab's index after them], from the last tab.
  const moves = [
    [[Key.CONTROL, Key.TAB], 0],
    [[Key.CONTROL, Key.SHIFT, Key.TAB], count - 1],
    [[Key.CONTROL, Key.SHIFT, Key.TAB], count - 2],
    [[Key.CONTROL, Key.PAGE_DOWN], count - 1],
    [[Key.CONTROL, Key.PAGE_DOWN], 0],
    [[Key.CONTROL, Key.PAGE_UP], count - 1],
    [[Key.CONTROL, Key.TAB], 0],
  ];
  await (await run.editable("writing")).click();
  for (const [keys, index] of moves) {
    await press(...keys);
    await until(async () => (await activeIndex()) === index, `tab ${index} active after ${keys.length} keys`);
    await until(() => inSight(".kb-tab-active", ".kb-tabs"), `tab ${index} in sight`);
  }
  // The list names every tab, and a choice there makes it active and brings it into sight.
  await (await find(".kb-tab-list > button")).click();
  const listed = await run.texts(".kb-tab-list [role=menuitemradio]");
  assert.equal(listed.length, count);
  await run.screenshot("window-tabs-list-en");
  await (await find(`.kb-tab-list [role=menuitemradio]:nth-child(${count - 3})`)).click();
  await until(async () => (await activeIndex()) === count - 4, "the tab chosen in the list");
  await until(() => inSight(".kb-tab-active", ".kb-tabs"), "the chosen tab in sight");
  await run.screenshot("window-tabs-en");
  for (const language of ["ar", "ja"]) {
    await inLanguage(language);
    await press(Key.CONTROL, Key.PAGE_DOWN);
    await until(() => inSight(".kb-tab-active", ".kb-tabs"), `the active tab in sight in ${language}`);
    await run.screenshot(`window-tabs-${language}`);
  }
  await inLanguage("en");
});

// A document long enough that its later headings start out of sight.
const filler = (n) => Array.from({ length: 12 }, (_, i) => `Paragraph ${i + 1} of part ${n}, long enough to take a line of the view and more.`).join("\n\n");
const LONG = `# The first part\n\n${filler(1)}\n\n## A second heading whose title is long enough that the outline has to wrap it over lines\n\n${filler(2)}\n\n## The third part\n\n${filler(3)}\n\n### Far down\n\n${filler(4)}\n`;

for (const mode of ["writing", "source"]) {
  test(`a heading clicked in the outline takes the ${mode} view and its caret there, and the heading in sight is marked`, async () => {
    await run.openNew(`outline-${mode}.md`, LONG, mode);
    await until(async () => (await run.texts(".kb-outline button")).length === 4, "the outline's headings");
    const view = mode === "writing" ? ".kb-writing" : ".kb-source .cm-scroller";
    const heading = mode === "writing" ? ".kb-writing h2" : ".kb-source .cm-line";
    await (await find(".kb-outline li:nth-child(3) button")).click();
    // The caret stands in the heading, and its line is at the top of the view.
    const caret = () =>
      run.script(
        `const s = getSelection(); const n = s.anchorNode; return (n?.nodeType === 3 ? n.parentElement : n)?.closest('h2, .cm-line')?.textContent ?? ''`,
      );
    await until(async () => (await caret()).includes("The third part"), "the caret in the heading");
    const top = () =>
      run.script(
        `const v = document.querySelector(arguments[0]).getBoundingClientRect();
         const h = [...document.querySelectorAll(arguments[1])].find((e) => e.textContent.includes('The third part')).getBoundingClientRect();
         return h.top - v.top`,
        view,
        heading,
      );
    await until(async () => {
      const at = await top();
      return at >= 0 && at < 60;
    }, "the heading at the top of the view");
    const marked = () => run.script("return document.querySelector('.kb-outline [aria-current=location]')?.textContent ?? ''");
    await until(async () => (await marked()) === "The third part", "the clicked heading marked");
    // Scrolled back to the start, the first heading is the one marked.
    await run.script("document.querySelector(arguments[0]).scrollTop = 0", view);
    await until(async () => (await marked()) === "The first part", "the first heading marked at the top");
  });
}

test("the outline is hidden and shown by its key, and the choice is kept for the next start", async () => {
  await find(".kb-outline");
  await press(Key.CONTROL, Key.ALT, "o");
  await until(async () => (await run.driver.findElements(By.css(".kb-outline"))).length === 0, "the outline hidden");
  const open = (await run.texts(".kb-tab")).length;
  await run.quit();
  await run.restart();
  await run.untilReopened(open);
  await run.editable("source");
  assert.equal((await run.driver.findElements(By.css(".kb-outline"))).length, 0, "the outline stays hidden");
  await press(Key.CONTROL, Key.ALT, "o");
  await find(".kb-outline");
});

for (const language of ["en", "ar", "ja"]) {
  test(`the outline in ${language}`, async () => {
    await inLanguage(language);
    await run.openNew("outline-writing.md", LONG, "writing");
    await find(".kb-outline [aria-current=location]");
    await run.screenshot(`window-outline-${language}`);
  });
}

for (const mode of ["writing", "source"]) {
  test(`find marks every match in the ${mode} view, the current one apart and in sight under the bar`, async () => {
    await inLanguage("en");
    const text = `${filler(1)}\n\nA cat.\n\n${filler(2)}\n\nThe cat and the Cat.\n\n${filler(3)}\n\nLast cat.\n`;
    await run.openNew(`find-${mode}.md`, text, mode);
    await (await run.editable(mode)).click();
    await press(Key.CONTROL, "f");
    await (await find(".kb-find input")).sendKeys("cat");
    const within = mode === "writing" ? ".kb-writing" : ".kb-source";
    const marks = () =>
      run.script(
        `const all = [...document.querySelectorAll(arguments[0] + ' .kb-find-match')];
         return [all.length, all.filter((m) => m.classList.contains('kb-find-current')).map((m) => m.textContent)]`,
        within,
      );
    // The source view draws only the lines in sight and near: the count is that of the writing view's text.
    await until(async () => (await run.script("return document.querySelector('.kb-find-status')?.textContent ?? ''")) === "1 of 4", "the matches");
    if (mode === "writing") await until(async () => (await marks())[0] === 4, "four marks");
    await until(async () => (await marks())[1].length === 1, "one current mark");
    for (const index of [2, 3, 4, 1]) {
      await (await find(".kb-find input")).sendKeys(Key.ENTER);
      await until(async () => (await run.script("return document.querySelector('.kb-find-status')?.textContent ?? ''")) === `${index} of 4`, `match ${index}`);
      await until(() => inSight(`${within} .kb-find-current`, within), `match ${index} in sight`);
      const [, current] = await marks();
      assert.equal(current.length, 1);
      // The second match shares its paragraph with the third: the current one and another in one picture.
      if (mode === "writing" && index === 2) {
        for (const language of ["en", "ar", "ja"]) {
          await inLanguage(language);
          await run.screenshot(`window-find-${language}`);
        }
        await inLanguage("en");
      }
    }
    assert.ok(
      await run.script(
        "return document.querySelector('.kb-find').getBoundingClientRect().bottom <= document.querySelector(arguments[0] + ' .kb-find-current').getBoundingClientRect().top",
        within,
      ),
      "the bar does not cover the current match",
    );
    await run.script("document.querySelector('.kb-find')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
    await until(async () => (await marks())[0] === 0, "the marks gone with the bar");
  });
}

test("find in split view marks both sides, each counting what it shows, the current match on the side searched", async () => {
  await inLanguage("en");
  await run.openNew("find-split.md", "A [cat](cat.md).\n\nThe cat.\n", "split");
  await (await run.editable("source")).click();
  await press(Key.CONTROL, "f");
  await (await find(".kb-find input")).sendKeys("cat");
  const marks = () =>
    run.script(
      `return ['.kb-source', '.kb-writing'].map((side) => [...document.querySelectorAll(side + ' .kb-find-match')]
         .map((m) => m.classList.contains('kb-find-current') ? 'current' : m.textContent))`,
    );
  await until(async () => JSON.stringify(await marks()) === JSON.stringify([["current", "cat", "cat"], ["cat", "cat"]]), "the marks of both sides");
  assert.equal(await run.script("return document.querySelector('.kb-find-status')?.textContent ?? ''"), "1 of 3");
  await run.screenshot("window-find-split-en");
  await run.script("document.querySelector('.kb-find')?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");
  await until(async () => JSON.stringify(await marks()) === "[[],[]]", "the marks gone with the bar");
});

test("a workspace search hit opens its file at the first click, the words it matched selected", async () => {
  const folder = join(run.home.root, "book");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "hit.md"), "# Hit\n\nNo match here.\n\nA needle on line five.\n\nThe end.\n");
  const made = await run.call("request", { request: { type: "workspace", path: folder } });
  assert.equal(made.ok, folder);
  await (await find("#kb-rail-search")).click();
  await (await find(".kb-search input")).sendKeys("needle", Key.ENTER);
  await (await find(".kb-search-hit")).click();
  await until(
    async () => (await run.script("return document.querySelector('.kb-tab-active > button:first-child')?.textContent ?? ''")).startsWith("hit.md"),
    "the hit's file",
  );
  await until(async () => (await run.script("return getSelection().toString()")) === "needle", "the hit's words selected");
});
