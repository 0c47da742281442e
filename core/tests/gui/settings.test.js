// Every setting of the record does what it says in the real window: each row sets its
// member through the settings dialog, measures the effect in the window, sets it back and
// measures again. A row whose measure sees no difference fails. Pictures of the window with
// a large zoom, a monospace writing font, focus mode and a short line, in English and
// Arabic, go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { Session, click, enter, find, installed, openPanel, reopenFromStart } from "./app.js";
import { until } from "./harness.js";

// A text with headings down its length, a table, a long line and sentences to light.
const filler = (n) => `Paragraph ${n} holds a few plain words. It has a second sentence. And a third one.`;
const TEXT = [
  "# Settings at work",
  "",
  "The first sentence is here. The second sentence follows it. The third one ends the paragraph.",
  "",
  "| a | b |",
  "|---|---|",
  "| x | a much longer cell that needs the room of several short ones |",
  "",
  `A long line: ${"words that run on ".repeat(30)}end.`,
  "",
  ...Array.from({ length: 12 }, (_, part) => [`## Part ${part + 1}`, "", ...Array.from({ length: 8 }, (_, n) => [filler(part * 8 + n), ""]).flat()]).flat(),
].join("\n");

// The values a row's measure reads, each a script run in the page.
const MEASURES = {
  // The top bar's height on screen against the page's own, in percent.
  zoom: `const bar = document.querySelector(".kb-topbar");
    return Math.round((100 * bar.getBoundingClientRect().height * (parseFloat(getComputedStyle(document.documentElement).zoom) || 1)) / bar.offsetHeight);`,
  // The first family of an element's font, and whether the page holds it loaded.
  font: `const family = getComputedStyle(document.querySelector(arguments[0])).fontFamily.split(",")[0].trim().replace(/^["']|["']$/g, "");
    const loaded = [...document.fonts].some((face) => face.family.replace(/^["']|["']$/g, "") === family && face.status === "loaded");
    return family + (loaded ? " loaded" : "");`,
  // Whether "iiii" and "MMMM" take the same width in the writing view's font.
  monospace: `const probe = document.createElement("span");
    const p = document.querySelector(".kb-writing .ProseMirror p");
    p.append(probe);
    probe.textContent = "iiii";
    const narrow = probe.getBoundingClientRect().width;
    probe.textContent = "MMMM";
    const wide = probe.getBoundingClientRect().width;
    probe.remove();
    return Math.abs(narrow - wide) < 0.5;`,
  // The writing column's width in characters of its font.
  column: `const view = document.querySelector(".kb-writing .ProseMirror");
    const style = getComputedStyle(view);
    const probe = document.createElement("span");
    probe.textContent = "0".repeat(100);
    probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre";
    view.append(probe);
    const ch = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const inner = view.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.round(inner / ch);`,
  // A paragraph's leading against its font size.
  leading: `const p = getComputedStyle(document.querySelector(".kb-writing .ProseMirror p"));
    return Math.round((100 * parseFloat(p.lineHeight)) / parseFloat(p.fontSize)) / 100;`,
  headingRule: `return getComputedStyle(document.querySelector(".kb-writing .ProseMirror h1")).borderBottomWidth;`,
  // The opacity of the lit block and of the first other paragraph, and how many parts are dimmed inside the lit one.
  focus: `const lit = document.querySelector(".kb-writing .kb-lit");
    const other = [...document.querySelectorAll(".kb-writing .ProseMirror p")].find((p) => !p.closest(".kb-lit"));
    return [lit ? getComputedStyle(lit).opacity : "none", getComputedStyle(other).opacity, lit ? lit.querySelectorAll(".kb-dim").length : 0].join(" ");`,
  // How far the caret's line is from the middle of the writing view, in pixels.
  caretFromMiddle: `const box = document.querySelector(".kb-writing").getBoundingClientRect();
    const caret = getSelection().getRangeAt(0).getBoundingClientRect();
    return Math.round(Math.abs((caret.top + caret.bottom) / 2 - (box.top + box.height / 2)));`,
  // The widths of the table's two columns as a ratio.
  columns: `const [a, b] = [...document.querySelectorAll(".kb-writing .ProseMirror tr:first-child > *")].map((cell) => cell.getBoundingClientRect().width);
    return Math.round((10 * b) / a) / 10;`,
  sidebar: `return Math.round(document.querySelector("#kb-panel-left").getBoundingClientRect().width);`,
  strip: `return [...document.querySelectorAll(".kb-strip-mark")].length;`,
  // The rendered height of the source view's long line, in lines.
  sourceLines: `const line = [...document.querySelectorAll(".kb-source .cm-line")].find((l) => l.textContent.startsWith("A long line"));
    return Math.round(line.getBoundingClientRect().height / parseFloat(getComputedStyle(line).lineHeight));`,
  theme: `return document.documentElement.dataset.theme;`,
};

const measure = (run, name, ...args) => run.script(MEASURES[name], ...args);

// Sets `key` through its control in the settings dialog's `panel`, then closes the dialog.
// A field whose text differs from the stored value (seconds for milliseconds) is given `typed`.
async function setThrough(run, panel, key, value, typed = String(value)) {
  await openPanel(run, panel);
  const css = `#kb-setting-${key}`;
  const control = await find(run, css);
  const type = await control.getAttribute("type");
  if (type === "checkbox") {
    if ((await control.isSelected()) !== value) await click(run, css);
    await until(async () => (await (await find(run, css)).isSelected()) === value, `${key} ${value}`);
  } else if ((await control.getTagName()) === "select") {
    await click(run, `${css} option[value="${value}"]`);
  } else if (type === "range") {
    // As the keys move a slider: to its start (a line length's start is no limit), then a step at a time.
    const least = Number(await control.getAttribute("min"));
    const step = Number((await control.getAttribute("step")) || 1);
    const steps = Math.max(0, Math.round((value - least) / step));
    await control.sendKeys(Key.HOME, ...Array(steps).fill(Key.ARROW_RIGHT));
  } else {
    await enter(run, css, typed);
  }
  await until(async () => (await run.call("request", { request: { type: "settings" } })).ok[key] === value, `${key} stored as ${value}`);
  await closeDialog(run);
}

// Closes the settings dialog with Escape, as a writer does; the driver misplaces clicks on a zoomed page.
async function closeDialog(run) {
  await run.driver.actions().sendKeys(Key.ESCAPE).perform();
  await until(async () => (await run.driver.findElements(By.css(".kb-settings"))).length === 0, "the dialog closed");
}

const stored = async (run, key) => (await run.call("request", { request: { type: "settings" } })).ok[key];

// Waits until `name` (a page script's name, or a function of the session) measures `wanted`
// (a value, or a check of the value); answers it.
async function untilMeasured(run, wanted, name, ...args) {
  let seen;
  try {
    await until(async () => {
      seen = typeof name === "function" ? await name(run, ...args) : await measure(run, name, ...args);
      return typeof wanted === "function" ? wanted(seen) : seen === wanted;
    }, `${name.name ?? name} to be ${wanted}`);
  } catch (error) {
    error.message += `; measured ${JSON.stringify(seen)}`;
    throw error;
  }
  return seen;
}

// Puts the writing view's caret into the first paragraph's second sentence.
async function caretInSecondSentence(run) {
  await run.script(`const p = document.querySelector(".kb-writing .ProseMirror p");
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      const at = text.textContent.indexOf("second sentence");
      if (at >= 0) return getSelection().collapse(text, at + 3);
    }`);
  await (await run.editable("writing")).sendKeys(Key.ARROW_RIGHT);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let documentPath;
let words = 0;
let lastWord = "";

// Types a new word at the end of the document; with no save asked for, waits twice the
// default autosave delay, so that a file without the word was not saved on its own.
async function typeAndWait(run) {
  lastWord = `Word${++words}`;
  await run.typeAtEnd("writing", `\n${lastWord}`);
  await pause(3000);
}

const fileHolds = () => readFileSync(documentPath, "utf8").includes(lastWord);

// The history panel of a document opened afresh, once its text is saved.
async function freshHistory(run, value) {
  await run.openNew(`history-${words}-${value}.md`, "# Kept or not\n\nA line.\n", "writing");
  if ((await run.driver.findElements(By.css(".kb-history"))).length === 0) await click(run, "#kb-rail-history");
  await find(run, ".kb-history");
  await run.typeAtEnd("writing", `\nWord${++words}`);
  await run.save();
}

// The versions the history panel lists, once it has asked for them after the save.
const versions = async (run) => {
  await until(async () => (await run.driver.findElements(By.css(".kb-history [aria-busy]"))).length === 0, "the versions");
  await pause(1000);
  return (await run.driver.findElements(By.css(".kb-history-list > li"))).length;
};

const newestDate = async (run) => (await run.texts(".kb-history-list > li .kb-history-title"))[0] ?? "";

// Back to the settings document, the history panel closed.
async function backToDocument(run) {
  if ((await run.driver.findElements(By.css(".kb-history"))).length > 0) await click(run, "#kb-rail-history");
  await run.tabAt(0);
}

// One row per member: where its control is, the value to set and the default to set back,
// what to do first, what to measure and what it reads with each value.
const ROWS = [
  {
    key: "displayZoom",
    panel: "appearance",
    set: 150,
    back: 100,
    // Back to the actual size by its key, as the View menu names it.
    backBy: async (run) => {
      await run.driver.actions().keyDown(Key.CONTROL).sendKeys("0").keyUp(Key.CONTROL).perform();
      await until(async () => (await stored(run, "displayZoom")) === 100, "the zoom reset");
    },
    measure: ["zoom"],
    // Within the rounding of a zoomed pixel.
    seen: [(zoom) => Math.abs(zoom - 150) <= 2, (zoom) => Math.abs(zoom - 100) <= 1],
  },
  { key: "interfaceFont", panel: "typography", set: "inter", back: "system", measure: ["font", ".kb-topbar button"], seen: ["Inter Variable loaded", "system-ui"] },
  { key: "writingFont", panel: "typography", set: "mono", back: "system", measure: ["monospace"], seen: [true, false] },
  { key: "writingFont", panel: "typography", set: "noto-serif", back: "system", measure: ["font", ".kb-writing .ProseMirror p"], seen: ["Noto Serif Variable loaded", "system-ui"] },
  { key: "codeFont", panel: "typography", set: "jetbrains-mono", back: "system", mode: "split", measure: ["font", ".kb-source .cm-line"], seen: ["JetBrains Mono Variable loaded", "Noto Sans Mono CJK SC"] },
  { key: "measure", panel: "typography", set: 60, back: 0, measure: ["column"], seen: [60, (wide) => wide > 80] },
  { key: "spacing", panel: "typography", set: 6, back: 2, measure: ["leading"], seen: [2, 1.6] },
  { key: "headingRules", panel: "typography", set: true, back: false, measure: ["headingRule"], seen: ["1px", "0px"] },
  { key: "focusParagraph", panel: "editor", set: true, back: false, before: caretInSecondSentence, measure: ["focus"], seen: ["1 0.3 0", "none 1 0"] },
  {
    key: "focusUnit",
    panel: "editor",
    set: "sentence",
    back: "paragraph",
    with: { focusParagraph: true },
    before: caretInSecondSentence,
    measure: ["focus"],
    seen: ["1 0.3 2", "1 0.3 0"],
  },
  {
    key: "typewriter",
    panel: "editor",
    set: true,
    back: false,
    // Typing halfway down the text, the caret's line keeps to the view's middle.
    after: (run) => run.typeAtEnd("writing", "\nTyped at the end."),
    measure: ["caretFromMiddle"],
    seen: [(off) => off <= 12, (off) => off > 40],
  },
  { key: "tableAutoWidth", panel: "editor", set: false, back: true, measure: ["columns"], seen: [1, (ratio) => ratio > 1.5] },
  { key: "navigationStrip", panel: "editor", set: false, back: true, measure: ["strip"], seen: [0, 13] },
  { key: "sourceWrap", panel: "editor", set: false, back: true, mode: "split", measure: ["sourceLines"], seen: [1, (lines) => lines > 1] },
  {
    key: "sidebarWidth",
    panel: "appearance",
    set: 400,
    back: 260,
    before: async (run) => {
      if ((await run.driver.findElements(By.css("#kb-panel-left"))).length === 0) await click(run, "#kb-rail-files");
    },
    measure: ["sidebar"],
    seen: [400, 260],
  },
  { key: "theme", panel: "appearance", set: "night", back: "paper", measure: ["theme"], seen: ["night", "paper"] },
  // The typed words reach the file only through an autosave, after its delay.
  { key: "autosave", panel: "general", set: false, back: true, after: typeAndWait, measure: [fileHolds], seen: [false, true] },
  { key: "autosaveMs", panel: "general", set: 10000, typed: ["10", "1.5"], back: 1500, after: typeAndWait, measure: [fileHolds], seen: [false, true] },
  // A document opened afresh and saved has versions only while history is kept.
  { key: "versionHistory", panel: "general", set: false, back: true, before: freshHistory, end: backToDocument, measure: [versions], seen: [0, (n) => n >= 1] },
  {
    key: "hijriDates",
    panel: "typography",
    set: true,
    back: false,
    before: freshHistory,
    end: backToDocument,
    measure: [newestDate],
    // The version's time, then its Umm al-Qura date ("Raj. 8, 1448 AH").
    seen: [(text) => /\d{4}, .+ · \S+ \d+, 14\d\d AH$/.test(text), (text) => /\d{4}, \d+:\d\d [AP]M$/.test(text)],
  },
];

let run;

before(async () => {
  run = await Session.start();
  documentPath = await run.openNew("settings.md", TEXT, "writing");
});

after(() => run?.end());

test("split view's sides scroll together by their blocks, and apart when told", async () => {
  await run.mode("split");
  // The source line at the top of the source side, and the heading nearest the writing side's top.
  const tops = `const source = document.querySelector(".kb-source .cm-scroller");
    const line = [...document.querySelectorAll(".kb-source .cm-line")].find((l) => l.getBoundingClientRect().bottom > source.getBoundingClientRect().top + 2);
    return [source.scrollTop, line?.textContent ?? ""];`;
  const scrollWritingTo = (text) =>
    run.script(
      `const heading = [...document.querySelectorAll(".kb-writing .ProseMirror h2")].find((h) => h.textContent === arguments[0]);
      const box = document.querySelector(".kb-writing");
      box.scrollTop += heading.getBoundingClientRect().top - box.getBoundingClientRect().top;`,
      text,
    );
  // Scrolled again at each look: the sides are linked once both are built.
  await until(async () => {
    await scrollWritingTo("Part 7");
    await new Promise((resolve) => setTimeout(resolve, 200));
    return (await run.script(tops))[1] === "## Part 7";
  }, "the source side at Part 7");
  await setThrough(run, "editor", "splitFollow", false);
  await scrollWritingTo("Part 3");
  await new Promise((resolve) => setTimeout(resolve, 500));
  // The source side may settle by a few pixels as it measures its lines; following would take it to Part 3.
  assert.equal((await run.script(tops))[1], "## Part 7");
  await setThrough(run, "editor", "splitFollow", true);
});

for (const row of ROWS) {
  test(`${row.key} ${JSON.stringify(row.set)} shows, and ${JSON.stringify(row.back)} again`, async () => {
    if (row.with) await run.configure(row.with);
    await run.mode(row.mode ?? "writing");
    try {
      for (const [value, wanted] of [
        [row.set, row.seen[0]],
        [row.back, row.seen[1]],
      ]) {
        if (value === row.back && row.backBy) await row.backBy(run);
        else await setThrough(run, row.panel, row.key, value, row.typed?.[value === row.set ? 0 : 1]);
        await row.before?.(run, value);
        await row.after?.(run);
        await untilMeasured(run, wanted, ...row.measure);
      }
    } finally {
      // A failed row leaves neither its dialog nor its setting to the next.
      if ((await run.driver.findElements(By.css(".kb-settings"))).length > 0) await closeDialog(run);
      await run.configure({ [row.key]: row.back, ...Object.fromEntries(Object.keys(row.with ?? {}).map((key) => [key, false])) });
      await row.end?.(run);
    }
  });
}

// After the rows have typed at the end of this text, below its table and long line.
test("a mark of the navigation strip brings its heading to the top", async () => {
  await run.mode("writing");
  // Pressed where it is drawn, as the pointer presses it.
  const mark = await find(run, '.kb-strip-mark[aria-label="Part 9"]');
  const [x, y] = await run.script("const box = arguments[0].getBoundingClientRect(); return [box.left + box.width / 2, box.top + box.height / 2]", mark);
  await run.driver.actions().move({ x: Math.round(x), y: Math.round(y) }).press().release().perform();
  const fromTop = `const heading = [...document.querySelectorAll(".kb-writing .ProseMirror h2")].find((h) => h.textContent === "Part 9");
    return Math.round(heading.getBoundingClientRect().top - document.querySelector(".kb-writing").getBoundingClientRect().top);`;
  try {
    await until(async () => Math.abs(await run.script(fromTop)) < 40, "Part 9 at the top");
  } catch (error) {
    error.message += `; it is ${await run.script(fromTop)} px from the top`;
    await run.screenshot("settings-strip-failed");
    throw error;
  }
  assert.equal(await run.script(`return document.querySelector(".kb-strip-mark[aria-current=location]")?.getAttribute("aria-label")`), "Part 9");
});

test("immersive mode fades the frame while typing, and brings it back as the pointer moves", async () => {
  const bar = `return getComputedStyle(document.querySelector(".kb-topbar")).opacity`;
  await run.mode("writing");
  for (const on of [true, false]) {
    await setThrough(run, "editor", "immersive", on);
    await run.typeAtEnd("writing", "More words");
    await until(async () => (await run.script(bar)) === (on ? "0" : "1"), `the bar's opacity with immersive ${on}`);
    // The pointer moving over the text.
    const text = await run.editable("writing");
    await run.driver.actions().move({ origin: text, x: 5, y: 5 }).move({ origin: text, x: 40, y: 30 }).perform();
    await until(async () => (await run.script(bar)) === "1", "the bar back");
  }
  await setThrough(run, "editor", "immersive", true);
});

test("the window with a large zoom, a monospace font, focus mode and a short line, in English and Arabic", async () => {
  await run.mode("writing");
  await caretInSecondSentence(run);
  await run.configure({ displayZoom: 150, writingFont: "mono", focusParagraph: true, measure: 60 });
  try {
    for (const language of ["en", "ar"]) {
      await run.configure({ language });
      await until(async () => (await run.script("return document.documentElement.lang")) === language, language);
      await untilMeasured(run, true, "monospace");
      await run.screenshot(`settings-window-${language}`);
    }
  } finally {
    await run.configure({ displayZoom: 100, writingFont: "system", focusParagraph: false, measure: 0, language: "en" });
  }
});

// A command's recorder in the shortcut editor, by the command's id.
const recorder = (id) => `[id="kb-shortcut-${id}"]`;
const note = (id) => `[data-command="${id}"] .kb-shortcut-note`;

// Clicks `css` once scrolled into the middle of the panel's sight, as a writer scrolls to a row far down.
async function reach(run, css) {
  await run.script("arguments[0].scrollIntoView({ block: 'center' })", await find(run, css));
  await click(run, css);
}

test("the shortcut editor records keys, names the command they also run, and gives the default back", async () => {
  await openPanel(run, "editor");
  await reach(run, recorder("file.saveAs"));
  await until(async () => (await (await find(run, recorder("file.saveAs"))).getText()) === "Press the keys…", "the recording");
  // A key alone is explained and the recording goes on; Ctrl+S is kept.
  await run.driver.actions().sendKeys("k").perform();
  assert.equal(await (await find(run, `${recorder("file.saveAs")} + p[role=alert]`)).getText(), "Hold Ctrl or Alt with the key.");
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
  await until(async () => (await stored(run, "shortcuts"))["file.saveAs"] === "mod+s", "Save as on Ctrl+S");
  assert.equal(await (await find(run, note("file.saveAs"))).getText(), "The same keys also run: Save");
  assert.equal(await (await find(run, note("file.save"))).getText(), "The same keys also run: Save as");
  await run.screenshot("settings-shortcuts-conflict");
  // Escape ends a recording without a change, and leaves the dialog open.
  await reach(run, recorder("file.save"));
  await run.driver.actions().sendKeys(Key.ESCAPE).perform();
  await until(async () => (await (await find(run, recorder("file.save"))).getText()) === "Ctrl+S", "the recording ended");
  await reach(run, `[data-command="file.saveAs"] .kb-shortcut-actions button:last-child`);
  await until(async () => Object.keys(await stored(run, "shortcuts")).length === 0, "the default back");
  assert.equal(await (await find(run, recorder("file.saveAs"))).getText(), "Ctrl+Shift+S");
  for (const id of ["file.save", "file.saveAs"]) assert.equal((await run.driver.findElements(By.css(note(id)))).length, 0);
  await closeDialog(run);
});

test("the capture shortcut is let go while a new one is recorded, and the new one taken up", async () => {
  const log = join(run.home.env.XDG_DATA_HOME, "app.kimbet.desktop", "screenshot.log");
  const logged = () => (existsSync(log) ? readFileSync(log, "utf8") : "");
  // Whether this desktop took the shortcut up as the window started: only one it holds is let go.
  const held = await until(() => /shortcut Control\+Alt\+S: (registered|not registered)/.exec(logged())?.[1], "the shortcut's registration");
  await openPanel(run, "general");
  await click(run, "#kb-setting-screenshotShortcut");
  if (held === "registered") await until(() => logged().includes("shortcut Control+Alt+S: let go while a new one is recorded"), "the shortcut let go");
  await run.driver.actions().keyDown(Key.CONTROL).keyDown(Key.ALT).sendKeys("p").keyUp(Key.ALT).keyUp(Key.CONTROL).perform();
  await until(async () => (await stored(run, "screenshotShortcut")) === "Control+Alt+P", "the new shortcut stored");
  await until(() => logged().includes("shortcut Control+Alt+P: "), "the new shortcut taken up");
  assert.equal(await (await find(run, "#kb-setting-screenshotShortcut")).getText(), "Control+Alt+P");
  await run.screenshot("settings-general-shortcut");
  await run.configure({ screenshotShortcut: "Control+Alt+S" });
  await closeDialog(run);
});

// Last: these start the window again, or open a folder in it.
test("the next start reopens the tabs and offers to become the default application only as told", async () => {
  const offer = async () => (await run.driver.findElements(By.css(".kb-default-app"))).length > 0;
  // Installed, with another program the desktop's choice for Markdown files.
  installed(run.home);
  writeFileSync(join(run.home.env.XDG_DATA_HOME, "applications", "other-editor.desktop"), "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=text/markdown;\n");
  mkdirSync(run.home.env.XDG_CONFIG_HOME, { recursive: true });
  writeFileSync(join(run.home.env.XDG_CONFIG_HOME, "mimeapps.list"), "[Default Applications]\ntext/markdown=other-editor.desktop\n");
  for (const on of [false, true]) {
    await setThrough(run, "general", "restoreSession", on);
    await setThrough(run, "general", "promptDefaultApp", on);
    // As if the offer was last made long ago.
    await run.configure({ defaultAppAskedAt: 0 });
    await run.quit();
    await run.restart();
    if (on) {
      await run.untilReopened(1);
      await run.driver.actions().keyDown(Key.CONTROL).sendKeys("w").keyUp(Key.CONTROL).perform();
      await until(offer, "the offer on the start screen");
      await run.screenshot("settings-start-offer");
    } else {
      await find(run, ".kb-start");
      await pause(2000);
      assert.equal((await run.driver.findElements(By.css(".kb-tab"))).length, 0);
      assert.equal(await offer(), false);
      await run.open(documentPath);
    }
  }
});

test("the file tree shows text files only while asked to", async () => {
  const folder = join(run.home.root, "notes");
  mkdirSync(folder);
  writeFileSync(join(folder, "a.md"), "# A\n");
  writeFileSync(join(folder, "b.txt"), "Plain.\n");
  await reopenFromStart(run, folder);
  const names = () => run.script("return [...document.querySelectorAll('.kb-tree [role=treeitem]')].map((r) => r.dataset.path.split('/').pop()).join(' ')");
  await until(async () => (await names()) === "a.md", "the Markdown file alone");
  await setThrough(run, "general", "showTextFiles", true);
  await until(async () => (await names()) === "a.md b.txt", "the text file listed");
  await setThrough(run, "general", "showTextFiles", false);
  await until(async () => (await names()) === "a.md", "the text file gone");
});

test("the theme that follows the system takes the desktop's light or dark preference", async () => {
  await setThrough(run, "appearance", "theme", "auto");
  await untilMeasured(run, "paper", "theme");
  // Started again under a dark GTK theme, the desktop asks for dark.
  await run.quit();
  await run.restart({ env: { GTK_THEME: "Adwaita:dark" } });
  await untilMeasured(run, "night", "theme");
  await run.screenshot("settings-theme-auto-dark");
  await setThrough(run, "appearance", "theme", "paper");
});

// Keys as the desktop's keyboard sends them, under the layout it has: the driver's own keys
// carry characters, not the keys of a layout.
const xdotool = (...args) => spawnSync("xdotool", args, { encoding: "utf8" });

test("markdownKeysPassThrough types Markdown's marks on a Russian layout in both views, the layout's own characters when off", async () => {
  const window = xdotool("search", "--onlyvisible", "--name", "Kimbet$").stdout.trim().split("\n")[0];
  assert.ok(window, "the window");
  assert.equal(spawnSync("setxkbmap", ["ru"]).status, 0);
  try {
    // а on the F key shows the layout; then the keys of ` > # and the bracket key.
    for (const [on, typed] of [
      [true, "а`>#х"],
      [false, "аёЮ№х"],
    ]) {
      await setThrough(run, "editor", "markdownKeysPassThrough", on);
      for (const mode of ["source", "writing"]) {
        await run.openNew(`layout-${on}-${mode}.md`, "", mode);
        await (await run.editable(mode)).click();
        assert.equal(xdotool("windowfocus", "--sync", window).status, 0);
        assert.equal(xdotool("key", "--delay", "40", "Cyrillic_a", "Cyrillic_io", "Cyrillic_YU", "numerosign", "Cyrillic_ha").status, 0);
        await until(async () => (await run.shown(mode)).trim() === typed, `${typed} in the ${mode} view`);
      }
    }
  } finally {
    spawnSync("setxkbmap", ["us"]);
  }
});
