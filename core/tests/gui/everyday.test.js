// What a writer meets every few minutes, in the real application: the caret in the text
// of a new or opened document, Tab and Enter at a table's end, leaving a code block by the
// keys, a copy's line ends, a workspace-search hit selecting its words, the writer's menu
// over the text, and Tab in the replace bar. Screenshots of the menu and of a table grown by
// its keys, in English, Arabic and Japanese, go to the output folder.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { click, find, reopenFromStart, Session } from "./app.js";
import { until } from "./harness.js";

let run;

before(async () => {
  run = await Session.start();
});

after(async () => {
  await run?.end();
});

const actions = () => run.driver.actions();
const press = (...keys) => run.keys(...keys);
const savedAs = (path, expected) => run.savedAs(path, expected);
const ctrl = (key) => [Key.CONTROL, key];

// The element that has the focus, as the part of the window it belongs to.
const focusedPart = () =>
  run.script(`const at = document.activeElement;
    return at?.closest('.kb-writing') ? 'writing' : at?.closest('.kb-source') ? 'source' : (at?.tagName ?? 'none');`);

describe("a workspace-search hit", () => {
  let folder;
  before(async () => {
    folder = join(run.home.root, "notes");
    mkdirSync(folder, { recursive: true });
    // The list's first item holds no match; the match is far enough down to need scrolling.
    const filler = Array.from(
      { length: 60 },
      (_, n) => `Paragraph ${n} of filler text.`,
    ).join("\n\n");
    writeFileSync(
      join(folder, "list.md"),
      `${filler}\n\n- first item\n- second item\n- the harbour office item\n`,
    );
    writeFileSync(
      join(folder, "para.md"),
      "A paragraph where the harbour office stands.\n",
    );
    // The start screen shows while no document is open: this suite opens the folder first.
    await reopenFromStart(run, folder);
    await find(run, `[role=treeitem][data-path="${join(folder, "list.md")}"]`);
  });

  // The file, then the text its view shows selected and the text of the block around it.
  const CASES = [
    ["list.md", "harbour office", "the harbour office item"],
    [
      "para.md",
      "harbour office",
      "A paragraph where the harbour office stands.",
    ],
  ];
  for (const [name, selected, block] of CASES) {
    test(`a hit in ${name} selects the words it matched, in sight`, async () => {
      if (
        (await run.driver.findElements(By.css(".kb-search input"))).length === 0
      )
        await click(run, "#kb-rail-search");
      const field = await find(run, ".kb-search input");
      await run.script("arguments[0].select()", field);
      await field.sendKeys("harbour office", Key.ENTER);
      await until(
        async () => (await run.texts(".kb-search-file bdi")).length === 2,
        "the hits of both files",
      );
      const hit = await run.script(
        "return [...document.querySelectorAll('.kb-search-files > li')].find((file) => file.querySelector('bdi').textContent === arguments[0]).querySelector('.kb-search-hit')",
        name,
      );
      await hit.click();
      // What is selected, the block around it, and whether that block shows in the view.
      const shown = () =>
        run.script(
          `const selection = getSelection();
           const block = selection.anchorNode?.parentElement?.closest('li, p');
           const box = block?.getBoundingClientRect();
           const frame = document.querySelector('.kb-writing')?.getBoundingClientRect();
           return [selection.toString(), block?.textContent ?? null, !!box && !!frame && box.top >= frame.top && box.bottom <= frame.bottom];`,
        );
      let last;
      try {
        await until(
          async () =>
            JSON.stringify((last = await shown())) ===
            JSON.stringify([selected, block, true]),
          `${JSON.stringify(selected)} selected in sight`,
        );
      } catch (error) {
        error.message += `; the view shows ${JSON.stringify(last)}; notices ${JSON.stringify(await run.notices())}`;
        throw error;
      }
    });
  }
});

describe("the caret after a new document", () => {
  test("Ctrl+N: the keys typed next are the new document's text", async () => {
    await press(ctrl("n"));
    await run.editable("writing");
    await until(
      async () => (await focusedPart()) === "writing",
      "the focus in the text",
    );
    await press("First words");
    await until(
      async () => (await run.shown("writing")) === "First words",
      "the typed words in the view",
    );
  });
});

// Puts the caret at the end of the text `text` in the writing view.
async function caretAfter(text) {
  await run.script(
    `const view = document.querySelector('.kb-writing .ProseMirror');
     const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       const at = node.data.indexOf(arguments[0]);
       if (at < 0) continue;
       view.focus();
       const range = document.createRange();
       range.setStart(node, at + arguments[0].length);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       return;
     }
     throw new Error('no such text');`,
    text,
  );
}

describe("a table's keys", () => {
  const TABLE = "| Name | Qty |\n| --- | --- |\n| pear | 2 |\n";
  // The key pressed in the last cell, then typed in the row it makes, and the file saved.
  const CASES = [
    [
      "Tab",
      [Key.TAB, "fig", Key.TAB, "7"],
      "| Name | Qty |\n| --- | --- |\n| pear | 2 |\n| fig | 7 |",
    ],
    [
      "Enter",
      [Key.ENTER, "fig", Key.TAB, "7"],
      "| Name | Qty |\n| --- | --- |\n| pear | 2 |\n| fig | 7 |",
    ],
  ];
  for (const [key, keys, saved] of CASES) {
    test(`${key} in the last row adds a row and goes to its first cell`, async () => {
      const path = await run.openNew(`table-${key}.md`, TABLE, "writing");
      await caretAfter("2");
      await press(...keys);
      await savedAs(path, saved);
    });
  }

  test("a table grown by Tab, in English, Arabic and Japanese", async () => {
    const WORDS = {
      en: ["| Fruit | Count |", "pear", "2", "fig", "7"],
      ar: ["| الفاكهة | العدد |", "كمثرى", "٢", "تين", "٧"],
      ja: ["| 果物 | 数 |", "梨", "2", "無花果", "7"],
    };
    for (const [
      language,
      [header, first, count, added, more],
    ] of Object.entries(WORDS)) {
      await run.configure({ language });
      const path = await run.openNew(
        `grown-${language}.md`,
        `${header}\n| --- | --- |\n| ${first} | ${count} |\n`,
        "writing",
      );
      await caretAfter(count);
      await press(Key.TAB, added, Key.TAB, more);
      await run.screenshot(`everyday-table-${language}`);
      await savedAs(
        path,
        `${header}\n| --- | --- |\n| ${first} | ${count} |\n| ${added} | ${more} |`,
      );
    }
    await run.configure({ language: "en" });
  });
});

describe("leaving a code block", () => {
  // The keys after the caret is put at the end of the code, and the file saved.
  const CASES = [
    ["↓", [Key.ARROW_DOWN, "after"]],
    ["→", [Key.ARROW_RIGHT, "after"]],
    ["Enter twice", [Key.ENTER, Key.ENTER, "after"]],
    ["Ctrl+Enter", [ctrl(Key.ENTER), "after"]],
  ];
  for (const [name, keys] of CASES) {
    test(`${name} at the end of a code block goes on in a paragraph after it`, async () => {
      const path = await run.openNew(
        `code-${CASES.findIndex(([n]) => n === name)}.md`,
        "```js\nlet x = 1\n```\n",
        "writing",
      );
      await caretAfter("1");
      await press(...keys);
      await until(
        () =>
          run.script(
            "return document.querySelector('.kb-writing .ProseMirror pre + p, .kb-writing .ProseMirror .kb-code + p')?.textContent === 'after'",
          ),
        "a paragraph after the code",
      );
      await savedAs(path, "```js\nlet x = 1\n```\n\nafter");
    });
  }
});

// The clipboard's text as a program that asks for `target` reads it.
const clipboard = (target) =>
  spawnSync("xclip", ["-o", "-selection", "clipboard", "-t", target], {
    encoding: "utf8",
    timeout: 10000,
  }).stdout;

test("a copy from the writing view through the writer's menu has LF line ends in every text form", async () => {
  await run.openNew("copied.md", "One line.\n\nAnother line.\n", "writing");
  await (await run.editable("writing")).click();
  await press(ctrl("a"));
  const words = await run.driver.findElement(
    By.xpath(
      "//div[contains(@class,'kb-writing')]//*[contains(text(), 'One line.')]",
    ),
  );
  await actions().contextClick(words).perform();
  await (
    await run.driver.findElement(
      By.xpath("//ul[contains(@class,'kb-text-menu')]//button[text()='Copy']"),
    )
  ).click();
  for (const target of ["UTF8_STRING", "text/plain;charset=utf-8"]) {
    await until(
      () => clipboard(target) === "One line.\n\nAnother line.",
      `the copy as ${target}; it holds ${JSON.stringify(clipboard(target))}`,
    );
  }
});

describe("the writer's menu over the text", () => {
  const items = () => run.texts(".kb-text-menu button:not(:disabled)");
  // Opens the menu with a right-click on the text `text` of the writing view.
  async function rightClick(text) {
    const target = await run.driver.findElement(
      By.xpath(
        `//div[contains(@class,'kb-writing')]//*[contains(text(), ${JSON.stringify(text)})]`,
      ),
    );
    await actions().contextClick(target).perform();
    await find(run, ".kb-text-menu");
  }

  // The words selected (those before the caret put after them), the item chosen and the file saved.
  const CASES = [
    ["Plain", "Bold", "**Plain** words here."],
    ["here.", "Cut", "Plain words"],
  ];
  for (const [selected, item, saved] of CASES) {
    test(`${item} in the menu acts on the selection`, async () => {
      const path = await run.openNew(
        `menu-${item}.md`,
        "Plain words here.\n",
        "writing",
      );
      await caretAfter(selected);
      await press([Key.SHIFT, Key.CONTROL, Key.ARROW_LEFT]);
      await rightClick("words");
      const shown = await items();
      assert.deepEqual(shown.slice(0, 4), [
        "Cut",
        "Copy",
        "Paste",
        "Select all",
      ]);
      assert.ok(
        shown.includes("Bold") && shown.includes("Link"),
        `the formats over a selection: ${shown}`,
      );
      await (
        await run.driver.findElement(
          By.xpath(
            `//ul[contains(@class,'kb-text-menu')]//button[text()='${item}']`,
          ),
        )
      ).click();
      await savedAs(path, saved);
    });
  }

  test("it speaks the interface language, in English, Arabic and Japanese", async () => {
    const WORDS = {
      en: ["Cut", "Words to select."],
      ar: ["قص", "كلمات للتحديد."],
      ja: ["切り取り", "選ぶ言葉。"],
    };
    for (const [language, [cut, text]] of Object.entries(WORDS)) {
      await run.configure({ language });
      await run.openNew(`menu-${language}.md`, `${text}\n`, "writing");
      await caretAfter(text.slice(0, 3));
      await press([Key.SHIFT, Key.CONTROL, Key.ARROW_LEFT]);
      await rightClick(text.slice(0, 2));
      assert.equal((await items())[0], cut);
      await run.screenshot(`everyday-menu-${language}`);
      await press(Key.ESCAPE);
    }
    await run.configure({ language: "en" });
  });
});

test("Tab in the find field goes to the replace field, and Replace all uses what they hold", async () => {
  const path = await run.openNew(
    "replaced.md",
    "cat and cart and cat\n",
    "source",
  );
  await (await run.editable("source")).click();
  await press(ctrl("h"));
  const field = await find(run, ".kb-find input");
  await field.sendKeys("ca");
  // Tab goes to the replacement; what is typed there, and the pattern finished without Enter, count.
  await press(Key.TAB);
  assert.equal(
    await run.script(
      "return document.activeElement?.getAttribute('aria-label')",
    ),
    "Replace with",
  );
  await press("dog", [Key.SHIFT, Key.TAB]);
  assert.equal(
    await run.script(
      "return document.activeElement?.getAttribute('aria-label')",
    ),
    "Find",
  );
  await press(Key.END, "t");
  assert.equal(
    await run.script("return document.querySelector('.kb-find input').value"),
    "cat",
  );
  await click(run, ".kb-find-row:nth-child(2) button:last-child");
  await savedAs(path, "dog and cart and dog");
});
