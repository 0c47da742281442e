// The window's menu bar in the real application, read from the desktop's accessibility
// tree, so what GTK draws rather than what the page asked for: its menus and items in the
// interface language, mirrored in Arabic, drawn anew when the language changes; Quit from
// the menu asks about unsaved changes before the quit sequence, and saves them when asked.
// Pictures of the open File menu in three languages go to the build folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { OUTPUT, Session } from "./app.js";
import { alive, until } from "./harness.js";

const READER = fileURLToPath(new URL("./menu_bar.py", import.meta.url));
// Debian's Python, which has the accessibility and GTK bindings.
const PYTHON = "/usr/bin/python3";

let run;

// The menus as GTK holds them: [{name, x, items}], null while there is no bar.
function bar(...activate) {
  const read = spawnSync(PYTHON, [READER, String(run.run.app), ...activate], { encoding: "utf8", timeout: 20000 });
  if (read.status !== 0) return null;
  return activate.length > 0 ? true : JSON.parse(read.stdout);
}

function xdotool(...args) {
  return spawnSync("xdotool", args, { encoding: "utf8" });
}

// A picture of the whole screen, where the open menu is a window of its own.
function screen(name) {
  const path = join(OUTPUT, `${name}.png`);
  const taken = spawnSync(PYTHON, [READER, "--screen", path], { encoding: "utf8" });
  assert.equal(taken.status, 0, taken.stderr);
  return path;
}

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
});

after(async () => {
  await run?.end();
});

// The menus' titles, and the File menu's first items ("" a separator), in each language.
const LANGUAGES = [
  {
    language: "en",
    menus: ["File", "Edit", "Format", "View", "Help"],
    file: ["New", "Open", "Open recent", "Open folder", "Quick open", "", "Save", "Save as"],
    last: ["Close", "Quit"],
  },
  {
    language: "ar",
    menus: ["ملف", "تحرير", "تنسيق", "العرض", "مساعدة"],
    file: ["جديد", "فتح", "فتح الأخيرة", "فتح مجلد", "فتح سريع", "", "حفظ", "حفظ باسم"],
    last: ["إغلاق", "إنهاء"],
  },
  {
    language: "ja",
    menus: ["ファイル", "編集", "書式", "表示", "ヘルプ"],
    file: ["新規", "開く", "最近使った項目を開く", "フォルダを開く", "クイックオープン", "", "保存", "名前を付けて保存"],
    last: ["閉じる", "終了"],
  },
];

test("the menu bar is drawn in the interface language, mirrored in Arabic, anew as the language changes", async () => {
  for (const { language, menus, file, last } of LANGUAGES) {
    await run.configure({ language });
    const shown = await until(() => {
      const read = bar();
      return read && read.map((menu) => menu.name).join("|") === menus.join("|") ? read : null;
    }, `the ${language} menu bar`);
    const edges = shown.map((menu) => menu.x);
    const rightToLeft = edges.every((x, at) => at === 0 || x < edges[at - 1]);
    const leftToRight = edges.every((x, at) => at === 0 || x > edges[at - 1]);
    assert.ok(language === "ar" ? rightToLeft : leftToRight, `${language}: the menus stand at ${edges.join(", ")}`);
    const items = shown[0].items;
    assert.deepEqual(items.slice(0, file.length), file, language);
    assert.deepEqual(items.slice(-last.length), last, language);
    const named = items.filter((name) => name !== "");
    assert.equal(new Set(named).size, named.length, `${language}: an item named twice in ${named.join(", ")}`);

    // F10 opens the first menu, as a writer would from the keyboard.
    const window = xdotool("search", "--onlyvisible", "--pid", String(run.run.app)).stdout.trim().split("\n")[0];
    xdotool("windowfocus", "--sync", window);
    xdotool("key", "F10");
    await new Promise((resolve) => setTimeout(resolve, 500));
    screen(`menus-${language}`);
    xdotool("key", "Escape");
  }
  await run.configure({ language: "en" });
  await until(() => bar()?.[0]?.name === "File", "the English menu bar again");
});

// The toolkit's own words for `words` in `language`, from its message catalogue, mnemonics out.
function toolkitWords(language, words) {
  const script = "import gettext, sys\nt = gettext.translation('gtk30', languages=[sys.argv[1]], fallback=True)\nprint('\\n'.join(t.gettext(w).replace('_', '') for w in sys.argv[2:]))";
  return spawnSync(PYTHON, ["-c", script, language, ...words], { encoding: "utf8" }).stdout.trim().split("\n");
}

test("the desktop's file chooser speaks the interface language, right to left in Arabic", async () => {
  for (const { language, menus } of [LANGUAGES[2], LANGUAGES[1], LANGUAGES[0]]) {
    await run.configure({ language });
    await until(() => bar()?.[0]?.name === menus[0], `the ${language} menu bar`);
    const [cancel, open] = toolkitWords(language, ["_Cancel", "_Open"]);
    if (language !== "en") assert.notEqual(cancel, "Cancel", `the toolkit has ${language} words`);
    await run.driver.actions().keyDown(Key.CONTROL).sendKeys("o").keyUp(Key.CONTROL).perform();
    const chooser = await until(() => {
      const read = spawnSync(PYTHON, [READER, "--dialog", String(run.run.app)], { encoding: "utf8", timeout: 20000 });
      return read.status === 0 ? JSON.parse(read.stdout) : null;
    }, `the ${language} chooser`);
    const at = (name) => chooser.buttons.indexOf(name);
    assert.ok(at(cancel) >= 0 && at(open) >= 0, `${language}: ${cancel} and ${open} among ${chooser.buttons.join(", ")}`);
    const [cancelX] = chooser.edges[at(cancel)];
    const [openX] = chooser.edges[at(open)];
    assert.ok(language === "ar" ? cancelX > openX : cancelX < openX, `${language}: ${cancel} at ${cancelX}, ${open} at ${openX}`);
    if (language !== "en") screen(`menus-chooser-${language}`);
    const window = xdotool("search", "--onlyvisible", "--name", `^${chooser.title}$`).stdout.trim().split("\n")[0];
    xdotool("windowfocus", "--sync", window);
    xdotool("key", "Escape");
    await until(() => spawnSync(PYTHON, [READER, "--dialog", String(run.run.app)]).status !== 0, "the chooser closed");
  }
});

// Chooses `item` of `menu` as a click does, once the bar holds it.
async function choose(menu, item) {
  await until(() => bar(menu, item), `${menu} > ${item}`);
}

test("the Edit menu acts on the focused editor of either view", async () => {
  for (const view of ["source", "writing"]) {
    await run.openNew(`edit-${view}.md`, "alpha\n", view);
    await (await run.editable(view)).click();
    await choose("Edit", "Select all");
    await choose("Edit", "Copy");
    await run.typeAtEnd(view, " ");
    await choose("Edit", "Paste");
    await until(async () => (await run.shown(view)).trim() === "alpha alpha", `${view}: the copy pasted after it`);
    await choose("Edit", "Undo");
    await until(async () => (await run.shown(view)).trim() === "alpha", `${view}: the paste undone`);
    await choose("Edit", "Redo");
    await until(async () => (await run.shown(view)).trim() === "alpha alpha", `${view}: the paste made again`);
  }
});

test("View zooms the window in steps, and greys a step past the limit", async () => {
  await run.configure({ displayZoom: 190 });
  const view = () => bar()?.find((menu) => menu.name === "View");
  await until(() => view()?.greyed.length === 0, "every zoom step offered");
  await choose("View", "Zoom in");
  await until(async () => (await run.script("return document.documentElement.style.zoom")) === "2", "the window at 200%");
  await until(() => view()?.greyed.join() === "Zoom in", "Zoom in greyed at 200%");
  await choose("View", "Actual size");
  await until(async () => (await run.script("return document.documentElement.style.zoom")) === "1", "the window at its actual size");
  await until(() => view()?.greyed.join() === "Actual size", "Actual size greyed at 100%");
});

test("Help lists the keyboard shortcuts with the writer's own", async () => {
  await run.configure({ shortcuts: { "file.quickOpen": "mod+alt+k" } });
  await choose("Help", "Keyboard shortcuts");
  const rows = await until(async () => {
    const found = await run.script("return [...document.querySelectorAll('.kb-shortcuts tr')].map((r) => [...r.cells].map((c) => c.textContent))");
    return found.length > 0 ? found : null;
  }, "the list of shortcuts");
  const keyOf = (title) => rows.find(([name]) => name === title)?.[1];
  assert.deepEqual(
    ["Save as", "Quick open", "Quit", "Undo"].map(keyOf),
    ["Ctrl+Shift+S", "Ctrl+Alt+K", "Ctrl+Q", "Ctrl+Z"],
  );
  await run.screenshot("menus-shortcuts");
  await run.press(".kb-shortcuts button");
  await run.configure({ shortcuts: {} });
});

test("Quit from the menu asks about unsaved changes first, and saves them when asked", async () => {
  const path = await run.openNew("quit.md", "# Plan\n", "writing");
  await run.typeAtEnd("writing", "\nOne more line");
  await run.untilSaved(false);
  const question = () => run.texts("[role=alertdialog] p");

  assert.ok(bar("File", "Quit"));
  await until(async () => (await question())[0]?.includes("quit.md"), "the question about unsaved changes");
  await run.press("[role=alertdialog] button:last-child");
  await until(async () => (await question()).length === 0, "the question answered");
  assert.ok(alive(run.run.app), "cancelling keeps the application running");

  assert.ok(bar("File", "Quit"));
  await until(async () => (await question()).length === 1, "the question asked again");
  await run.press("[role=alertdialog] button:first-child");
  await until(() => !alive(run.run.app), "the application to end");
  await run.run.stop();
  run.run = null;
  assert.equal(readFileSync(path, "utf8"), "# Plan\n\nOne more line\n");
});
