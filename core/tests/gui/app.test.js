// The real application end to end: what a writer does with a file, and how the main views
// look and read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

const BOM = "\uFEFF";

test("typing in each view and saving keeps the file's other bytes, its CRLF and its BOM", async () => {
  const session = await Session.start();
  try {
    const cases = [
      // [view, file bytes, typed at the end, bytes after saving]
      // A line typed in the source view ends as the file's other lines do.
      ["source", "# Title\n\nBody", "\ntail", "# Title\n\nBody\ntail"],
      ["source", `${BOM}# Title\r\n\r\nBody`, "\ntail", `${BOM}# Title\r\n\r\nBody\r\ntail`],
      ["writing", "# Title\n\nBody\n", " more", "# Title\n\nBody more\n"],
      // A file of one block keeps its final line end, and one without stays without.
      ["writing", "- item\n", " grown", "- item grown\n"],
      ["writing", "Body\n", " grown", "Body grown\n"],
      ["writing", "# Head\n", " grown", "# Head grown\n"],
      ["writing", "> Said\n", " grown", "> Said grown\n"],
      ["writing", "```\ncode\n```\n", " grown", "```\ncode grown\n```\n"],
      ["writing", "- item", " grown", "- item grown"],
      // The untouched blocks keep their own spelling ("*" items, "Title\n===" heading).
      [
        "writing",
        `${BOM}Title\r\n===\r\n\r\n* starred  item\r\n\r\nBody\r\n`,
        " more",
        `${BOM}Title\r\n===\r\n\r\n* starred  item\r\n\r\nBody more\r\n`,
      ],
    ];
    for (const [index, [view, bytes, typed, expected]] of cases.entries()) {
      const path = session.file(`case-${index}.md`, bytes);
      await session.open(path);
      await session.mode(view);
      await session.typeAtEnd(view, typed);
      await session.untilSaved(false);
      await session.save();
      assert.equal(readFileSync(path, "utf8"), expected, `${view}: ${JSON.stringify(bytes)}`);
    }
  } finally {
    await session.end();
  }
});

test("the close button keeps every tab's unsaved typing for the next start", async () => {
  const session = await Session.start();
  try {
    // Without autosave, the typing stays unsaved until the window closes.
    await session.configure({ autosave: false });
    const cases = [
      // [file, bytes, view, typed at the end, text after a restart]
      ["close-0.md", "# One\n\nBody\n", "writing", " typed", "# One\n\nBody typed\n"],
      ["close-1.md", "Two", "source", "\nand more", "Two\nand more"],
      ["close-2.md", "- three\n", "writing", " typed", "- three typed\n"],
    ];
    for (const [name, bytes, view, typed] of cases) {
      await session.openNew(name, bytes, view);
      await session.typeAtEnd(view, typed);
      await session.untilSaved(false);
    }
    await session.closeButton();
    await session.restart();
    await session.untilReopened(cases.length);
    // A tab reopened from its unsaved text holds it, in its place, as a document of no file
    // (saving asks where): the interface's word for untitled, marked unsaved.
    for (const [index, [name, bytes, , , expected]] of cases.entries()) {
      await session.tabAt(index);
      await session.mode("source");
      await session.untilSource(expected);
      const shown = await session.script(`const tab = document.querySelectorAll('.kb-tab')[${index}].querySelector('button');
        return [tab.firstChild.textContent, tab.querySelector('.kb-dirty') !== null]`);
      assert.deepEqual(shown, [index === 0 ? "Untitled" : `Untitled ${index + 1}`, true], `the tab of ${name}`);
      assert.equal(readFileSync(`${session.home.root}/${name}`, "utf8"), bytes, `${name} stays unsaved`);
    }
  } finally {
    await session.end();
  }
});

test("a long document in the writing view shows its text where the writer scrolls, and keeps every byte it is not typed into", async () => {
  const session = await Session.start();
  try {
    // 2,000 paragraphs: far more than the view draws at once.
    const paragraphs = Array.from({ length: 2000 }, (_, index) => `Paragraph ${index} of a long text, with *emphasis* in it.`);
    const path = session.file("long.md", `${paragraphs.join("\n\n")}\n`);
    await session.open(path);
    await session.mode("writing");
    await session.editable("writing");
    // Scrolled to its middle, the view shows the paragraphs there.
    await session.script(`const box = document.querySelector(".kb-writing"); box.scrollTop = (box.scrollHeight - box.clientHeight) / 2;`);
    // The paragraph at the view's middle, its soft hyphens left out.
    const middle = await until(
      () =>
        session.script(`const box = document.querySelector(".kb-writing").getBoundingClientRect();
          const paragraph = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.closest(".ProseMirror p");
          const text = paragraph?.textContent.replaceAll("\u00AD", "") ?? "";
          return text.startsWith("Paragraph ") ? [paragraph, text] : null;`),
      "a paragraph in the middle of the view",
    );
    const index = Number(middle[1].split(" ")[1]);
    assert.ok(index > 500 && index < 1500, `the middle shows paragraph ${index}`);
    await session.screenshot("writing-long-middle");
    // Typed into there and at the very end, then saved.
    await middle[0].click();
    await session.driver.actions().sendKeys(Key.END, " middle").perform();
    await session.typeAtEnd("writing", " end");
    await session.untilSaved(false);
    await session.save();
    const expected = paragraphs.map((text, at) => (at === index ? `${text} middle` : at === 1999 ? `${text} end` : text));
    assert.equal(readFileSync(path, "utf8"), `${expected.join("\n\n")}\n`);
  } finally {
    await session.end();
  }
});

test("a long text shows its beginning in the writing view at once, takes typing there, and the rest joins it", async () => {
  const session = await Session.start();
  try {
    // About 5 MB: the whole takes seconds to build, its beginning a moment.
    const paragraphs = Array.from({ length: 150_000 }, (_, index) => `Paragraph ${index} of a long text.`);
    const path = session.file("opening.md", paragraphs.join("\n\n"));
    await session.open(path);
    await session.mode("source");
    await session.press(".kb-modes button:nth-of-type(1)");
    await until(() => session.script(`return document.querySelector(".kb-writing .ProseMirror p") !== null`), "the first paragraph");
    const shown = await session.script(
      `const rest = document.querySelector(".kb-writing-rest");
       return { busy: document.querySelector(".kb-writing .ProseMirror").getAttribute("aria-busy"), rest: rest?.textContent ?? null };`,
    );
    assert.deepEqual(shown, { busy: "true", rest: "Loading…" }, "the beginning shows while the rest is built");
    await session.screenshot("writing-long-opening");
    // Found again at the click: the view redraws as the rest joins it.
    await session.press(".kb-writing .ProseMirror p");
    await session.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.HOME).keyUp(Key.CONTROL).sendKeys("Early ").perform();
    await session.editable("writing");
    assert.equal(await session.script(`return document.querySelector(".kb-writing-rest")`), null);
    await session.typeAtEnd("writing", " Late.");
    await session.save();
    const expected = [`Early ${paragraphs[0]}`, ...paragraphs.slice(1, -1), `${paragraphs.at(-1)} Late.`];
    assert.equal(readFileSync(path, "utf8"), expected.join("\n\n"));
  } finally {
    await session.end();
  }
});

test("typing in the source view while the writing view of a long text is still being built reaches both views", async () => {
  const session = await Session.start();
  try {
    // About 3 MB: the writing view takes a while to build it.
    const paragraphs = Array.from({ length: 100_000 }, (_, index) => `Paragraph ${index} of a long text.`);
    const path = session.file("building.md", paragraphs.join("\n\n"));
    await session.open(path);
    await session.mode("source");
    await session.press(".kb-modes button:nth-of-type(2)");
    const source = await session.editable("source");
    await source.click();
    await session.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(" typed in source").perform();
    const busy = await session.script(`return document.querySelector(".kb-writing").getAttribute("aria-busy")`);
    assert.equal(busy, "true", "the writing view is still being built");
    await session.editable("writing");
    await session.typeAtEnd("writing", " and in writing");
    await session.untilSaved(false);
    await session.save();
    const expected = [...paragraphs.slice(0, -1), `${paragraphs.at(-1)} typed in source and in writing`];
    assert.equal(readFileSync(path, "utf8"), expected.join("\n\n"));
  } finally {
    await session.end();
  }
});

// Holds each answer to an edit for a second and a half before the page sees it, as a busy
// core would: what the writer types meanwhile waits in the page's queue, unsent.
const SLOW_EDITS = `
  const handler = window.webkit.messageHandlers.kimbet;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (message) => {
    const reply = post(message);
    if (message.args?.request?.type !== "edit") return reply;
    return reply.then((answer) => new Promise((resolve) => setTimeout(() => resolve(answer), 1500)));
  };`;

test("a quit with edits not yet answered loses none of them", async () => {
  const session = await Session.start();
  try {
    const cases = [
      // [view, file bytes, typed at the end, text after a restart]
      ["source", "# Notes\n\nBody", "\nfirst line\nsecond line", "# Notes\n\nBody\nfirst line\nsecond line"],
      ["writing", "# Notes\n\nBody\n", " and some more words", "# Notes\n\nBody and some more words\n"],
    ];
    for (const [index, [view, bytes, typed, expected]] of cases.entries()) {
      await session.openNew(`flight-${index}.md`, bytes, view);
      await session.script(SLOW_EDITS);
      await session.typeAtEnd(view, typed);
      await session.quit();
      await session.restart();
      await session.untilReopened(index + 1);
      await session.mode("source");
      await session.untilSource(expected);
    }
  } finally {
    await session.end();
  }
});

// A document of the usual blocks, in the language of the window: tables, tasks, footnotes
// and highlights among them.
const SAMPLES = {
  en: "# A writer's notes\n\nSome *emphasis*, some **strength**, `code` and ==a highlight==.[^1]\n\n- one\n- two\n\n* [x] done\n* [ ] to do\n\n> A quote.\n\n| Name | Count |\n| --- | --: |\n| apples | 3 |\n\n```js\nconst x = 1;\n```\n\n[^1]: A footnote.\n",
  ar: "# ملاحظات الكاتب\n\nنص *مائل* ونص **عريض** و`رمز` و==نص مظلل==.[^1]\n\n- واحد\n- اثنان\n\n* [x] تم\n* [ ] لم يتم\n\n> اقتباس قصير.\n\n| الاسم | العدد |\n| --- | --: |\n| تفاح | 3 |\n\n[^1]: حاشية قصيرة.\n",
  ja: "# 作家のメモ\n\n*強調*と**太字**と`コード`と==蛍光ペン==。[^1]\n\n- 一つ目\n- 二つ目\n\n* [x] 済み\n* [ ] 未完了\n\n> 短い引用。\n\n| 名前 | 数 |\n| --- | --: |\n| りんご | 3 |\n\n[^1]: 短い脚注。\n",
};
// The label of the save button in each language, which tells that the language is in use.
const SAVE = { en: "Save", ar: "حفظ", ja: "保存" };

// Switches the window to `language` and waits until its texts are shown.
async function useLanguage(session, language) {
  await session.configure({ language });
  await until(async () => {
    const labels = await session.script("return [...document.querySelectorAll('.kb-actions > button')].map((b) => b.textContent)");
    return labels.includes(SAVE[language]);
  }, `the ${language} texts`);
}

test("the main views pass the accessibility rules and are photographed in three languages", async () => {
  const session = await Session.start();
  try {
    const found = [];
    for (const language of ["en", "ar", "ja"]) {
      await useLanguage(session, language);
      await session.open(session.file(`sample-${language}.md`, SAMPLES[language]));
      for (const view of ["writing", "split", "source"]) {
        await session.mode(view);
        await session.screenshot(`view-${view}-${language}`);
        for (const violation of await session.violations()) found.push(`${language} ${view}: ${violation}`);
      }
    }
    assert.deepEqual(found, []);
  } finally {
    await session.end();
  }
});

test("the source view draws headings by weight and size, not underlined", async () => {
  const session = await Session.start();
  try {
    await session.openNew("headings.md", "# Title\n\n## Section\n\nBody with a [link](https://example.com).\n", "source");
    await session.screenshot("source-headings");
    const styles = await session.script(`return [...document.querySelectorAll('.kb-source .cm-line')].slice(0, 5).map((line) => {
      const span = line.querySelector('span') ?? line;
      const style = getComputedStyle(span);
      return [line.textContent, style.textDecorationLine, Number(style.fontWeight) >= 600, parseFloat(style.fontSize)];
    })`);
    const body = styles[4][3];
    assert.deepEqual(
      styles.map(([text, decoration, bold, size]) => [text, decoration, bold, size > body]),
      [
        ["# Title", "none", true, true],
        ["", "none", false, false],
        ["## Section", "none", true, true],
        ["", "none", false, false],
        ["Body with a [link](https://example.com).", "none", false, false],
      ],
    );
    assert.deepEqual(await session.violations(), []);
  } finally {
    await session.end();
  }
});

test("the writing view keeps a tight list's items close and a loose list's a paragraph apart", async () => {
  const session = await Session.start();
  try {
    await session.openNew(
      "lists.md",
      "- one\n- two\n  - nested\n- three\n\nBetween.\n\n- four\n\n- five\n\n- six\n",
      "writing",
    );
    await session.screenshot("writing-lists");
    // The space between one item's box and the next's, in pixels, for each top-level list.
    const gaps = await session.script(`return [...document.querySelectorAll('.kb-writing .ProseMirror > .kb-chunk > :is(ul,ol)')].map((list) => {
      const items = [...list.children].map((item) => item.getBoundingClientRect());
      return items.slice(1).map((item, i) => Math.round((item.top - items[i].bottom) * 10) / 10);
    })`);
    // At the default spacing step on 16 px type: the item gap of 0.5 em, the paragraph gap of
    // 0.8 em; the nested list stands an item gap under its item's text.
    assert.deepEqual(gaps, [[8, 8], [12.8, 12.8]]);
    const nested = await session.script(`const item = document.querySelector('.kb-writing .ProseMirror > .kb-chunk > ul > li:nth-child(2)');
      return Math.round((item.querySelector('ul').getBoundingClientRect().top - item.querySelector('p').getBoundingClientRect().bottom) * 10) / 10`);
    assert.equal(nested, 8);
    assert.deepEqual(await session.violations(), []);
  } finally {
    await session.end();
  }
});
