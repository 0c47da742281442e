// Kept source in the real application's writing view: reference links, autolinks, HTML,
// comments, link definitions, front matter and formulas are drawn as what they stand for;
// a click or the arrow keys open each one's source in place, and what is typed there is
// saved with every other byte of the file as it was. Soft breaks read as spaces, ruby
// shows its markup around the caret, a Japanese document runs in vertical lines when its
// export was last set so, and right-to-left task lines keep their direction in the source
// view. Pictures of two long READMEs in the writing view go to the output folder.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

let run;

before(async () => {
  run = await Session.start();
});

after(async () => {
  await run?.end();
});

const WRITING = ".kb-writing .ProseMirror";
const ctrl = (key) =>
  run.driver
    .actions()
    .keyDown(Key.CONTROL)
    .sendKeys(key)
    .keyUp(Key.CONTROL)
    .perform();
const keys = (...typed) =>
  run.driver
    .actions()
    .sendKeys(...typed)
    .perform();
const query = (css, code) =>
  run.script(
    `const found = document.querySelector(${JSON.stringify(`${WRITING} ${css}`)}); return found && (${code});`,
  );

// The file's text once saved: waits for `expected`.
async function savedAs(path, expected) {
  await ctrl("s");
  let text;
  try {
    await until(
      () => (text = readFileSync(path, "utf8")) === expected,
      `the file to hold ${JSON.stringify(expected)}`,
    );
  } catch (error) {
    error.message += `; it holds ${JSON.stringify(text)}`;
    throw error;
  }
}

// Blocks written as no writer of the view would write them, above and below each case:
// their bytes must come back exactly.
const ABOVE =
  "Intro  with  spaces\\\nand a hard break *em*  \n\n* star item\n+ plus item\n\n";
const BELOW =
  "\n\nSetext title\n===\n\n1) first\n2) second\n\n|a|b|\n|-|:-:|\n|1|2|\n";

describe("kept source in the writing view", () => {
  // The construct, the element the view draws for it and its text, the source its field
  // shows when clicked, what is typed there, and the construct saved after.
  const TABLE = [
    [
      "see [the docs][d] now\n\n[d]: https://example.org/docs",
      "a.kb-link",
      "the docs",
      "[the docs][d]",
      "[the guide][d]",
      "see [the guide][d] now\n\n[d]: https://example.org/docs",
    ],
    [
      "a [Docs][] link\n\n[docs]: https://example.org/",
      'a.kb-link[href="https://example.org/"]',
      "Docs",
      "[Docs][]",
      "[Home][docs]",
      "a [Home][docs] link\n\n[docs]: https://example.org/",
    ],
    [
      "a [docs] link\n\n[docs]: https://example.org/",
      'a.kb-link[href="https://example.org/"]',
      "docs",
      "[docs]",
      "[docs][]",
      "a [docs][] link\n\n[docs]: https://example.org/",
    ],
    [
      "at <https://example.org/x> here",
      'a.kb-link[href="https://example.org/x"]',
      "https://example.org/x",
      "<https://example.org/x>",
      "<https://example.org/y>",
      "at <https://example.org/y> here",
    ],
    [
      "mail <me@example.org> here",
      'a.kb-link[href="mailto:me@example.org"]',
      "me@example.org",
      "<me@example.org>",
      "<you@example.org>",
      "mail <you@example.org> here",
    ],
    [
      "a <!-- note --> b",
      ".kb-marker-comment",
      "<!---->",
      "<!-- note -->",
      "<!-- later -->",
      "a <!-- later --> b",
    ],
    [
      "press <kbd>Ctrl</kbd> now",
      ".kb-html kbd",
      "Ctrl",
      "<kbd>Ctrl</kbd>",
      "<kbd>Alt</kbd>",
      "press <kbd>Alt</kbd> now",
    ],
    [
      '<div align="center">\n<b>Centred</b> <i onclick="alert(1)">x</i><script>document.title="run"</script>\n</div>',
      ".kb-html div b",
      "Centred",
      '<div align="center">\n<b>Centred</b> <i onclick="alert(1)">x</i><script>document.title="run"</script>\n</div>',
      '<div align="center">\n<b>Middle</b>\n</div>',
      '<div align="center">\n<b>Middle</b>\n</div>',
    ],
    [
      "<!-- a\nblock -->",
      ".kb-marker-block .kb-marker-comment",
      "<!---->",
      "<!-- a\nblock -->",
      "<!-- one\nblock -->",
      "<!-- one\nblock -->",
    ],
    [
      "[d]: https://example.org/a",
      ".kb-definition a.kb-link",
      "https://example.org/a",
      "[d]: https://example.org/a",
      "[d]: https://example.org/b",
      "[d]: https://example.org/b",
    ],
    ["x $a^2$ y", ".kb-math .katex", null, "$a^2$", "$b_1$", "x $b_1$ y"],
    [
      "$$\nx+y\n$$",
      ".kb-math-display .katex-display",
      null,
      "$$\nx+y\n$$",
      "$$\nx-y\n$$",
      "$$\nx-y\n$$",
    ],
  ];

  for (const [
    index,
    [construct, css, text, source, typed, saved],
  ] of TABLE.entries()) {
    test(`${JSON.stringify(construct)}: drawn, opened in place, saved with the rest as it was`, async () => {
      const path = await run.openNew(
        `kept-${index}.md`,
        ABOVE + construct + BELOW,
        "writing",
      );
      await until(() => query(css, "true"), css);
      if (text !== null)
        assert.equal(await query(css, "found.textContent"), text);
      // HTML is drawn clean: no script ran, no event attribute stands.
      assert.equal(
        await run.script(
          `return document.querySelector("${WRITING}").querySelector("script, [onclick]") === null && document.title !== "run"`,
        ),
        true,
      );
      await (await run.driver.findElement(By.css(`${WRITING} ${css}`))).click();
      const field = await until(
        async () =>
          (
            await run.driver.findElements(
              By.css(`${WRITING} textarea.kb-source-field`),
            )
          )[0],
        "the source field",
      );
      assert.equal(await field.getAttribute("value"), source);
      assert.equal(
        await run.script(
          "return document.activeElement.classList.contains('kb-source-field')",
        ),
        true,
      );
      await ctrl("a");
      // A new line in an inline source of one line is Shift+Enter: Enter alone would leave it.
      for (const [at, line] of typed.split("\n").entries()) {
        if (at > 0)
          await run.driver
            .actions()
            .keyDown(Key.SHIFT)
            .sendKeys(Key.ENTER)
            .keyUp(Key.SHIFT)
            .perform();
        await keys(line);
      }
      // The preview under the field follows what is typed.
      await until(
        () => query(".kb-source-preview", "found.childNodes.length > 0"),
        "the preview",
      );
      await keys(Key.ESCAPE);
      await until(
        async () =>
          (await run.driver.findElements(By.css(`${WRITING} textarea`)))
            .length === 0,
        "the field closed",
      );
      await savedAs(path, ABOVE + saved + BELOW);
    });
  }

  test("the arrow keys open a formula's source and leave it again, the text as it was", async () => {
    const text = "ab $x$ cd\n";
    const path = await run.openNew("arrows.md", text, "writing");
    await (await run.editable("writing")).click();
    await ctrl(Key.HOME);
    await keys(
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
    );
    const field = await until(
      async () =>
        (await run.driver.findElements(By.css(`${WRITING} textarea`)))[0],
      "the field opened by the keys",
    );
    assert.equal(await field.getAttribute("value"), "$x$");
    assert.deepEqual(
      await run.script(
        "return [document.activeElement.selectionStart, document.activeElement.selectionEnd]",
      ),
      [0, 0],
    );
    await keys(
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
      Key.ARROW_RIGHT,
    );
    await until(
      async () =>
        (await run.driver.findElements(By.css(`${WRITING} textarea`)))
          .length === 0,
      "the field left by the keys",
    );
    await keys("!");
    await savedAs(path, "ab $x$! cd\n");
  });

  test("a soft line break reads as a space, a hard one breaks the line", async () => {
    await run.openNew(
      "breaks.md",
      "one two\n\none\ntwo\n\none\\\ntwo\n",
      "writing",
    );
    await until(() => query(".kb-soft-break", "true"), "the soft break");
    const heights = await run.script(
      `return [...document.querySelectorAll("${WRITING} p")].map((p) => Math.round(p.getBoundingClientRect().height))`,
    );
    assert.equal(heights[1], heights[0]);
    assert.ok(
      heights[2] > heights[0] * 1.5,
      `a hard break makes two lines: ${heights}`,
    );
    assert.equal(
      await query("p:nth-child(2)", "found.innerText.replace(/\\s+/g, ' ')"),
      "one two",
    );
  });
});

describe("Japanese in the writing view", () => {
  before(async () => {
    await run.configure({ language: "ja" });
  });
  after(async () => {
    await run.configure({ language: "en", exportVertical: {} });
  });

  test("ruby shows its markup while the caret is inside it", async () => {
    await run.openNew("ruby-ja.md", "前の漢字《かんじ》の後\n", "writing");
    await until(
      () => query(".kb-ruby", "found.dataset.reading === 'かんじ'"),
      "the ruby drawn",
    );
    assert.equal(await query("p", "found.innerText"), "前の漢字の後");
    await (await run.editable("writing")).click();
    await ctrl(Key.HOME);
    await keys(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await until(
      () => query("p", "found.innerText === '前の漢字《かんじ》の後'"),
      "the markup shown",
    );
    await run.screenshot("sources-ruby-open");
    await ctrl(Key.END);
    await until(
      () => query("p", "found.innerText === '前の漢字の後'"),
      "the markup hidden again",
    );
  });

  test("a Chinese book title after a kanji stays a title, a kana reading ruby", async () => {
    await run.openNew(
      "title-ja.md",
      "和《书名号》を読む。漢字《かんじ》\n",
      "writing",
    );
    await until(
      () => query(".kb-ruby", "found.dataset.reading === 'かんじ'"),
      "the kana reading drawn",
    );
    assert.equal(
      await run.script(
        `return document.querySelectorAll("${WRITING} .kb-ruby").length`,
      ),
      1,
    );
    assert.equal(
      await query("p", "found.innerText"),
      "和《书名号》を読む。漢字",
    );
  });

  test("vertical lines as the export was last set, figures upright", async () => {
    await run.configure({ exportVertical: { ja: true } });
    await run.openNew(
      "vertical-ja.md",
      "# 第1章\n\n令和6年12月の話。2024年のこと。\n\n```\ncode 12\n```\n",
      "writing",
    );
    await until(
      () =>
        run.script(
          `return document.querySelector("${WRITING}[data-vertical]") !== null`,
        ),
      "vertical lines",
    );
    assert.equal(
      await query("p", "getComputedStyle(found).writingMode"),
      "vertical-rl",
    );
    assert.equal(
      await query("pre", "getComputedStyle(found).writingMode"),
      "horizontal-tb",
    );
    assert.deepEqual(await run.texts(`${WRITING} .kb-tcy`), ["1", "6", "12"]);
    await run.screenshot("sources-vertical-ja");
    // Set back to horizontal lines, the open view follows.
    await run.configure({ exportVertical: { ja: false } });
    await until(
      () =>
        run.script(
          `return document.querySelector("${WRITING}[data-vertical]") === null`,
        ),
      "horizontal lines",
    );
  });
});

test("right-to-left task lines keep their direction in the source view, ticked or not", async () => {
  await run.openNew(
    "tasks-ar.md",
    "- [x] مهمة منجزة\n- [ ] مهمة أخرى\n- [x] done task\n",
    "source",
  );
  await until(
    async () => (await run.texts(".kb-source .cm-line")).length === 4,
    "the lines",
  );
  const directions = await run.script(
    `return [...document.querySelectorAll(".kb-source .cm-line")].map((line) => getComputedStyle(line).direction)`,
  );
  assert.deepEqual(directions.slice(0, 3), ["rtl", "rtl", "ltr"]);
  await run.screenshot("sources-tasks-ar");
});

describe("long READMEs in the writing view", () => {
  // Each README, the picture's name, and what the view must draw of it.
  const READMES = [
    [
      "/usr/share/doc/git/README.md",
      "git",
      'a.kb-link[href^="https://git-scm.com"]',
    ],
    ["/usr/share/doc/pandoc/README.md.gz", "pandoc", ".kb-marker-comment"],
  ];
  for (const [file, name, css] of READMES) {
    test(`${name}: drawn with its links, comments and HTML`, async (t) => {
      let bytes;
      try {
        bytes = readFileSync(file);
      } catch {
        return t.skip(`${file} is not installed`);
      }
      const text = file.endsWith(".gz") ? gunzipSync(bytes) : bytes;
      const path = await run.openNew(`README-${name}.md`, text, "writing");
      await until(() => query(css, "true"), css);
      // No reference or autolink is left as its source.
      const raw = await run.texts(
        `${WRITING} .kb-raw-inline.kb-raw-Link, ${WRITING} .kb-raw-Autolink`,
      );
      assert.deepEqual(raw, []);
      await run.screenshot(`sources-readme-${name}`);
      await run.script(
        `document.querySelector("${WRITING}").closest(".kb-writing").scrollTop += 900`,
      );
      await run.screenshot(`sources-readme-${name}-further`);
      assert.equal(readFileSync(path, "utf8"), text.toString());
    });
  }
});
