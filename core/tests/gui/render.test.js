// Rendering in WebKitGTK: the core's pages of a few documents loaded in a plain browser,
// their computed styles checked against the base sheet's edge cases, and text typed in the
// real application's writing view shown typeset while the file keeps what was typed.
// Screenshots of both, in English, German, Japanese and Arabic, go to the output folder.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { Key } from "selenium-webdriver";
import { Session, OUTPUT } from "./app.js";
import { launch, picture, until } from "./harness.js";

const PAGES = process.env.KIMBET_PAGES;
const BROWSER = process.env.KIMBET_BROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The documents, each with its language and how its page is made.
const DOCUMENTS = {
  en: {
    lang: "en",
    text: '# The "title"\n\n## A part -- of it\n\n"Quoted" text... in a paragraph long enough to need hyphenation and typesetting across its lines.\n\n> [!NOTE]\n> A note.\n\nA footnote[^1].\n\n[^1]: The note.\n',
  },
  "en-no-rules": { lang: "en", text: "# One\n\n## Two\n\nText.\n", flags: ["no-rules"] },
  de: {
    lang: "de",
    text: '# Silbentrennung\n\n"Anführung" und z. B. 10-20 Seiten: Donaudampfschifffahrtsgesellschaft und Silbentrennung mitten im Satz.\n',
  },
  ja: { lang: "ja", text: "# 見出し\n\n日本語のテキストとEnglishの間に*強調*があります。第3章は12月に。\n" },
  zh: { lang: "zh", text: "# 标题\n\n这是*重要*的文字。\n" },
  ko: { lang: "ko", text: "# 제목\n\n이것은 *한국어* 문장입니다.\n" },
  "ja-vertical": {
    lang: "ja",
    text: "# 縦書き\n\n第3章は12月に始まる*強調*。\n\n| 表 | 1 |\n|---|---|\n| a | b |\n\n```\ncode\n```\n\n注[^1]。\n\n[^1]: 脚注。\n",
    flags: ["vertical"],
  },
  ar: { lang: "ar", text: "# عنوان\n\nمرحبا بالعالم.\n\n123\n\n- قائمة\n- list\n" },
};

// Each marked character's box (the elements matching `selector`) and the box of the ink its
// emphasis mark adds: the page is drawn with its marks and again with the boxes that draw
// them hidden, and the pixels that differ near each character (within 2em on the sides where
// a mark may stand) make up its mark.
async function markBoxes(driver, selector) {
  const characters = await driver.executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((span) => {
       const { left, top, right, bottom } = span.getBoundingClientRect();
       return { left, top, right, bottom, em: parseFloat(getComputedStyle(span).fontSize) };
     })`,
    selector,
  );
  const drawn = await picture(driver);
  await driver.executeScript(
    `const hide = document.createElement("style");
     hide.id = "hide-marks";
     hide.textContent = arguments[0] + "::after{visibility:hidden!important}";
     document.head.append(hide);`,
    selector,
  );
  const hidden = await picture(driver);
  await driver.executeScript(`document.getElementById("hide-marks").remove()`);
  const vertical = await driver.executeScript(`return getComputedStyle(document.documentElement).writingMode !== "horizontal-tb"`);
  const boxes = await driver.executeAsyncScript(
    `const [shots, characters, vertical, done] = arguments;
     const pixels = (base64) => new Promise((ready) => {
       const image = new Image();
       image.onload = () => {
         const canvas = Object.assign(document.createElement("canvas"), { width: image.width, height: image.height });
         const context = canvas.getContext("2d");
         context.drawImage(image, 0, 0);
         ready(context.getImageData(0, 0, image.width, image.height));
       };
       image.src = "data:image/png;base64," + base64;
     });
     Promise.all(shots.map(pixels)).then(([a, b]) => done(characters.map((c) => {
       const [x0, x1] = vertical ? [c.left - 2 * c.em, c.right + 2 * c.em] : [c.left, c.right];
       const [y0, y1] = vertical ? [c.top, c.bottom] : [c.top - 2 * c.em, c.bottom + 2 * c.em];
       const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
       for (let y = Math.max(0, Math.round(y0)); y < Math.min(a.height, Math.round(y1)); y++) {
         for (let x = Math.max(0, Math.round(x0)); x < Math.min(a.width, Math.round(x1)); x++) {
           const i = 4 * (y * a.width + x);
           const change = Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]);
           if (change > 60) Object.assign(box, { left: Math.min(box.left, x), top: Math.min(box.top, y), right: Math.max(box.right, x + 1), bottom: Math.max(box.bottom, y + 1) });
         }
       }
       return box.right < 0 ? null : box;
     })));`,
    [drawn, hidden],
    characters,
    vertical,
  );
  return characters.map((character, index) => ({ character, mark: boxes[index] }));
}

// Checks that each mark stands on the named side of its character ("over", "under" or
// "right"), at most 0.5em off its box and never more than 0.1em into it, and centred on it
// across the line within 0.2em.
function assertMarksBeside(found, side) {
  assert.ok(found.length >= 2, "marked characters");
  for (const { character: c, mark: m } of found) {
    assert.ok(m, `a mark drawn for the character at ${c.left},${c.top}`);
    const gap = { over: c.top - m.bottom, under: m.top - c.bottom, right: m.left - c.right }[side];
    const across = side === "right" ? (m.top + m.bottom - c.top - c.bottom) / 2 : (m.left + m.right - c.left - c.right) / 2;
    const where = `mark ${JSON.stringify(m)} of the character ${JSON.stringify(c)}`;
    assert.ok(gap >= -0.1 * c.em && gap <= 0.5 * c.em, `${where}: ${gap}px off its side`);
    assert.ok(Math.abs(across) <= 0.2 * c.em, `${where}: ${across}px off its middle`);
  }
}

describe("the core's pages in WebKitGTK", () => {
  let browser;
  let folder;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "kimbet-pages-"));
    for (const [name, { lang, text, flags = [] }] of Object.entries(DOCUMENTS)) {
      writeFileSync(join(folder, `${name}.md`), text);
      const made = spawnSync(PAGES, [join(folder, `${name}.md`), join(folder, `${name}.html`), lang, ...flags]);
      assert.equal(made.status, 0, `the page of ${name}: ${made.stderr}`);
    }
    // The plain browser draws its screenshots only with compositing, which the application's
    // screenshots under the virtual display need turned off.
    browser = await launch({ binary: BROWSER, name: "MiniBrowser", env: { WEBKIT_DISABLE_COMPOSITING_MODE: "0" } });
  });

  after(async () => {
    await browser?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // Loads the page of `name` and answers the computed property of each (selector, pseudo element, property).
  async function styles(name, wanted) {
    await browser.driver.get(pathToFileURL(join(folder, `${name}.html`)).href);
    await until(() => browser.driver.executeScript("return document.readyState === 'complete'"), `the page of ${name}`);
    return browser.driver.executeScript(
      `return arguments[0].map(([selector, pseudo, property]) => {
         const element = document.querySelector(selector);
         return element ? getComputedStyle(element, pseudo).getPropertyValue(property) : "missing " + selector;
       })`,
      wanted,
    );
  }

  async function screenshot(name) {
    writeFileSync(join(OUTPUT, `render-page-${name}.png`), Buffer.from(await picture(browser.driver), "base64"));
  }

  test("heading rules sit 3px below h1 and 2px below h2, and none are drawn when they are off", async () => {
    assert.deepEqual(
      await styles("en", [["h1", "::after", "bottom"], ["h2", "::after", "bottom"], ["h1", "::after", "height"]]),
      ["-3px", "-2px", "1px"],
    );
    await screenshot("en");
    assert.deepEqual(await styles("en-no-rules", [["h1", "::after", "content"], ["h2", "::after", "content"]]), ["none", "none"]);
  });

  for (const [name, side] of [
    ["ja", "over"],
    ["ko", "over"],
    ["zh", "under"],
    ["ja-vertical", "right"],
  ]) {
    test(`[${name}] each emphasis mark sits just ${side} its character`, async () => {
      await styles(name, []);
      assertMarksBeside(await markBoxes(browser.driver, ".emph"), side);
      await screenshot(`${name}-marks`);
    });
  }

  test("a neutral paragraph after right-to-left text is isolated right to left, and so is a list that starts in Arabic", async () => {
    assert.deepEqual(
      await styles("ar", [
        ["p[dir=rtl]", null, "unicode-bidi"],
        ["p[dir=rtl]", null, "direction"],
        ["ul", null, "direction"],
        ["html", null, "direction"],
      ]),
      ["isolate", "rtl", "rtl", "ltr"],
    );
    await screenshot("ar");
  });

  test("German words carry the core's soft hyphens and its quotation marks", async () => {
    await styles("de", []);
    const text = await browser.driver.executeScript("return document.querySelector('article p').textContent");
    assert.match(text.replaceAll("\u00ad", ""), /^„Anführung“ und z\.\u202fB\. 10–20 Seiten:/);
    assert.match(text, /Sil\u00adben\u00adtren\u00adnung mit\u00adten im Satz\.$/);
    await screenshot("de");
  });

  test("Japanese emphasis stands upright with sesame marks, and figures stand upright in vertical lines", async () => {
    assert.deepEqual(
      await styles("ja", [["em", null, "font-style"], [".emph", null, "position"], [".emph", "::after", "position"]]),
      ["normal", "relative", "absolute"],
    );
    await screenshot("ja");
    assert.deepEqual(
      await styles("ja-vertical", [
        ["html", null, "writing-mode"],
        [".tcy", null, "text-combine-upright"],
        ["table", null, "writing-mode"],
        ["pre", null, "writing-mode"],
        [".footnotes", null, "border-right-style"],
        [".footnotes", null, "border-top-style"],
      ]),
      ["vertical-rl", "all", "horizontal-tb", "horizontal-tb", "solid", "none"],
    );
    await screenshot("ja-vertical");
  });
});

describe("the writing view in the application", () => {
  let run;

  before(async () => {
    run = await Session.start();
  });

  after(async () => {
    await run?.end();
  });

  // The writing view's text as a reader sees it: the typed characters it hides left out
  // (the driver's own text would fold the narrow spaces into plain ones).
  const shown = () =>
    run.script(`const copy = document.querySelector(".kb-writing .ProseMirror").cloneNode(true);
      for (const hidden of copy.querySelectorAll(".kb-typeset-typed")) hidden.remove();
      return copy.textContent;`);

  // Each language's case, typed into a document of its own: what the view shows and what the file keeps.
  const CASES = [
    { language: "en", typed: '"Quoted" -- so...', shows: "“Quoted” – so…" },
    { language: "de", typed: '"Wort" z. B. 10-20', shows: "„Wort“ z.\u202fB. 10–20" },
    { language: "ja", typed: "ひらがなEnglish", shows: "ひらがな\u2005English" },
    { language: "ar", typed: '"مرحبا" -- نعم', shows: "«مرحبا» – نعم" },
  ];

  test("[ja] the writing view draws sesame marks just over the emphasised characters", async () => {
    await run.configure({ language: "ja" });
    await run.openNew("marks-ja.md", "日本語の*強調*です。\n", "writing");
    await until(async () => (await run.script(`return document.querySelectorAll(".kb-writing .kb-emph").length`)) === 2, "the two marked characters");
    assertMarksBeside(await markBoxes(run.driver, ".kb-writing .kb-emph"), "over");
    await run.screenshot("render-writing-ja-marks");
  });

  for (const { language, typed, shows } of CASES) {
    test(`[${language}] typed text is shown typeset and saved as typed`, async () => {
      await run.configure({ language });
      const path = await run.openNew(`typed-${language}.md`, "", "writing");
      await run.typeAtEnd("writing", typed);
      await until(async () => (await shown()) === shows, `the typeset text ${JSON.stringify(shows)}`);
      await run.screenshot(`render-writing-${language}`);
      // Saved with the key binding; the status bar speaks the interface's language by now.
      await run.driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
      await until(() => readFileSync(path, "utf8").replace(/\n$/, "") === typed, "the typed text on disk");
    });
  }
});
