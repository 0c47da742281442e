// The page never dies silently. A list of nine links with inline code, the form of a
// README that once ended the writing view's web process, is shown as a list, as paragraphs,
// in a quote and in the split view at several window widths without the page ending. A page
// whose web process is killed comes back with its tab, the text the core acknowledged and
// one notice; a page killed again and again comes back without its tabs, then gives way to
// a plain page, and the quit still ends with the text kept for the next start. A footnote
// marker stays on its word's line and a hard break is drawn without its backslash, the
// file keeping its bytes. Screenshots go to the output folder.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { By } from "selenium-webdriver";
import { Session } from "./app.js";
import { alive, attach, command, descendants, until } from "./harness.js";

// Nine README lines of links, each with inline code; the long commands and paths are what
// the engine's prettier wrapping once broke on.
const LINKS = [
  "[`core`](https://example.com/kimbet/core) — the engine that keeps each of the documents open, with `Rope` and `Revision` in it.",
  "[`data`](https://example.com/kimbet/data) — keeps `KIMBET_GUI_OUTPUT`, `https://example.com/kimbet/releases/latest/kimbet.tar.gz` and `web/src/i18n/catalogues/zh-TW.ts` on every run.",
  "[`web`](https://example.com/kimbet/web) — loads `Rope`, `core/src/desktop/web_views.cpp`, `core/data/languages/languages.json` and `web/src/editor/rich/view.ts` as it goes.",
  "[`shell`](https://example.com/kimbet/shell) — loads `KIMBET_GUI_OUTPUT` `https://example.com/kimbet/releases/latest/kimbet.tar.gz` `core/src/desktop/web_views.cpp` `https://example.com/kimbet/releases/latest/kimbet.tar.gz` on every run.",
  "[`headless`](https://example.com/kimbet/headless) — writes the pages `web/src/editor/rich/view.ts`, `core/src/desktop/web_views.cpp` and `web/src/editor/rich/view.ts` in order.",
  "[`page`](https://example.com/kimbet/page) — the page that the shell shows, which is built by `esbuild` into one `index.js` file.",
  "[`tools`](https://example.com/kimbet/tools) — keeps `windowSession` `core/data/languages/languages.json` `web/src/i18n/catalogues/zh-TW.ts` on every run.",
  "[`lezer`](https://example.com/lezer) — an incremental parser; the `Tree` that it gives to the view carries all of the exact node ranges.",
  "[`bench`](https://example.com/kimbet/bench) — the unit tests, which you can run with `vitest run` in the `web` folder of the tree.",
];

const FORMS = [
  { name: "list", mode: "writing", text: LINKS.map((line) => `- ${line}\n`).join(""), blocks: "li" },
  { name: "split", mode: "split", text: LINKS.map((line) => `- ${line}\n`).join(""), blocks: "li" },
  { name: "paragraphs", mode: "writing", text: LINKS.join("\n\n") + "\n", blocks: ".kb-chunk > p" },
  { name: "quote", mode: "writing", text: LINKS.map((line) => `> - ${line}\n`).join(""), blocks: "blockquote li" },
];

const AGAIN = "This window stopped unexpectedly and was loaded again, with your text as it was.";
const SAFELY =
  "This window stopped again and again while showing your documents, so they were not reopened. Their unsaved text is kept: open it from the start screen.";

// The web processes of `run`'s program: one, the page's, for its one window.
const webProcesses = (run) => descendants(run.run.app).filter((pid) => command(pid).startsWith("WebKitWebProces"));

// Kills the page's web process as a crash would and drives the page that takes its place
// through a new session: the end of the process ended the last one. Waits for the frame.
async function killPage(run) {
  const [pid] = webProcesses(run);
  process.kill(pid, "SIGKILL");
  await until(() => !alive(pid) && webProcesses(run).some((other) => other !== pid), "a new web process for the page");
  run.run = await attach(run.run);
  await until(() => run.script("return document.readyState === 'complete' && document.body.innerText.trim() !== ''"), "the page again");
}

// Waits until the core holds `text` for the unsaved document named `name`: every edit typed
// was acknowledged.
async function untilCoreHolds(run, name, text) {
  const request = async (request) => (await run.call("request", { request })).ok;
  await until(async () => {
    const recovery = (await request({ type: "recoveries" }))?.find((r) => r.name === name);
    return recovery && (await request({ type: "chunk", id: recovery.id, from: 0, length: 4096 }))?.text === text;
  }, `the core to hold ${JSON.stringify(text)}`);
}

const writingText = (run) => run.script("return document.querySelector('.kb-writing .ProseMirror')?.textContent ?? ''");

describe("the writing view", () => {
  let run;
  before(async () => {
    run = await Session.start();
  });
  after(async () => {
    await run?.end();
  });

  for (const form of FORMS) {
    test(`[${form.name}] shows the nine links with inline code without its page ending`, async () => {
      const [pid] = webProcesses(run);
      try {
        await run.openNew(`links-${form.name}.md`, form.text, form.mode);
        for (const width of [1320, 1160, 1000, 880]) {
          await run.driver.manage().window().setRect({ width, height: 833 });
          await until(() => run.script("return document.querySelector('[aria-busy]') === null"), "the views built");
          const shown = await run.script(
            "const view = document.querySelector('.kb-writing .ProseMirror'); return [view.lang, view.querySelectorAll(arguments[0]).length]",
            form.blocks,
          );
          // English: the language whose rules once asked for the prettier wrapping.
          assert.deepEqual(shown, ["en", 9]);
        }
        await run.screenshot(`crash-links-${form.name}`);
        await run.driver.manage().window().setRect({ width: 1320, height: 833 });
      } finally {
        // A page that ended takes the driver's session along: this says why.
        assert.deepEqual(webProcesses(run), [pid], "the page's web process ended");
      }
    });
  }

  test("keeps a footnote marker on the line of the word or stop before it, at any window width", async () => {
    const text = [
      "A note after a comma,[^a] after a plain word[^b] and after a quotation “like this”[^c] or (a bracket),[^d] then more words that run on and on so that the line has to wrap somewhere in the middle, twice or even three times over.[^e]",
      "",
      ...["a", "b", "c", "d", "e"].map((label) => `[^${label}]: Note ${label}.`),
      "",
    ].join("\n");
    await run.openNew("notes.md", text, "writing");
    const alone = [];
    for (let width = 1320; width >= 600; width -= 4) {
      await run.driver.manage().window().setRect({ width, height: 833 });
      const markers = await run.script(`return [...document.querySelectorAll('.kb-writing sup.kb-footnote-ref')].map((marker) => {
        const word = marker.previousSibling;
        const last = document.createRange();
        last.setStart(word, word.length - 1);
        last.setEnd(word, word.length);
        return marker.getBoundingClientRect().top < last.getBoundingClientRect().bottom - 2;
      })`);
      assert.equal(markers.length, 5);
      if (markers.includes(false)) alone.push(width);
    }
    assert.deepEqual(alone, [], "window widths where a marker stood on a line of its own");
    await run.driver.manage().window().setRect({ width: 1076, height: 833 });
    await run.screenshot("crash-footnotes");
    await run.driver.manage().window().setRect({ width: 1320, height: 833 });
  });

  test("draws a hard break as a line break without its backslash, and the file keeps it", async () => {
    const text = "First line of a verse\\\nsecond line after a hard break\\\nthird line.\n";
    const path = await run.openNew("verse.md", text, "writing");
    const lines = await run.script(`const p = document.querySelector('.kb-writing .ProseMirror p');
      const range = document.createRange();
      range.selectNodeContents(p);
      return [p.innerText.replaceAll("\\u00ad", ""), new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size]`);
    assert.deepEqual(lines, ["First line of a verse\nsecond line after a hard break\nthird line.", 3]);
    await run.screenshot("crash-hard-break");
    await run.typeAtEnd("writing", " The end.");
    await run.save();
    assert.equal(readFileSync(path, "utf8"), "First line of a verse\\\nsecond line after a hard break\\\nthird line. The end.\n");
  });
});

describe("a page whose web process ends", () => {
  let run;
  before(async () => {
    run = await Session.start();
  });
  after(async () => {
    await run?.end();
  });

  test("comes back with its tab, the text the core acknowledged and exactly one notice", async () => {
    await run.openNew("kept.md", "# Kept\n\nThe first line.\n", "writing");
    await run.typeAtEnd("writing", " Typed before the end.");
    const text = "# Kept\n\nThe first line. Typed before the end.\n";
    await untilCoreHolds(run, "kept.md", text);

    await killPage(run);
    await run.untilReopened(1);
    await until(async () => (await writingText(run)).includes("Typed before the end."), "the typed text in the writing view");
    assert.deepEqual(await run.notices(), [{ text: AGAIN, action: null }]);
    assert.equal((await run.status())[5], "Unsaved");
    await run.screenshot("crash-reloaded");
    await run.mode("source");
    await run.untilSource(text);
  });
});

describe("a page whose web process ends again and again", () => {
  let run;
  before(async () => {
    run = await Session.start();
  });
  after(async () => {
    await run?.end();
  });

  test("comes back without its tabs, then gives way to a plain page, and the quit keeps the text", async () => {
    await run.openNew("again.md", "Some text.\n", "source");
    await run.typeAtEnd("source", "Typed.");
    const text = "Some text.\nTyped.";
    await untilCoreHolds(run, "again.md", text);

    // Two quick ends bring the tab back each time, with one notice.
    for (let end = 1; end <= 2; end++) {
      await killPage(run);
      await run.untilReopened(1);
      assert.deepEqual(await run.notices(), [{ text: AGAIN, action: null }], `after end ${end}`);
    }
    // The third leaves the tabs closed and the unsaved text on the start screen.
    await killPage(run);
    await until(async () => (await run.texts(".kb-recoveries .kb-start-name")).includes("again.md"), "the unsaved text on the start screen");
    assert.deepEqual(await run.notices(), [{ text: SAFELY, action: null }]);
    assert.equal((await run.driver.findElements(By.css(".kb-tab"))).length, 0);
    await run.screenshot("crash-safely");
    // The writer opens it from there: it comes back as typed.
    await run.press(".kb-recoveries li:first-child button");
    await run.untilReopened(1);
    await run.mode("source");
    await run.untilSource(text);

    // Ended quickly once more, the window shows a plain page and loads nothing any more.
    await killPage(run);
    assert.equal(await run.script("return document.querySelector('h1')?.textContent"), "This window stopped working");
    assert.equal(await run.script("return document.querySelector('.kb-frame')"), null);
    await run.screenshot("crash-stopped");

    // The plain page cannot answer a quit; the window is closed for it, and the next start
    // reopens the tab with its unsaved text.
    await run.quit();
    await run.restart();
    await run.untilReopened(1);
    await run.mode("source");
    await run.untilSource(text);
  });
});
