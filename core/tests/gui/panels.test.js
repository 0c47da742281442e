// The settings dialog, user themes and the start screen in the real application: what the
// writer changes is kept over a restart, a refused value is explained, a theme written to
// disk is applied and a hostile one reaches nothing outside the writing surface, and the
// unsaved text of a killed run is offered again. Screenshots of each panel, in English and
// Arabic, go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { Session, act, click, enter, find, openPanel } from "./app.js";
import { homes, until } from "./harness.js";

const PANELS = ["general", "editor", "appearance", "typography", "language"];

const dataDir = (home) => join(home.env.XDG_DATA_HOME, "app.kimbet.desktop");

function storedSettings(home) {
  const rows = spawnSync("sqlite3", [join(dataDir(home), "kimbet.sqlite3"), "SELECT value FROM settings"]);
  const text = rows.stdout.toString().trim();
  return text ? JSON.parse(text) : null;
}

function writeTheme(home, id, files) {
  const folder = join(dataDir(home), "themes", id);
  mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
}

let home;

before(() => {
  home = homes();
});

after(() => home?.remove());

// Runs `body` over a session started on `home`, and ends the run whatever happens.
async function during(folders, body, args = []) {
  const run = await Session.start({ home: { ...folders, remove: () => undefined }, args });
  try {
    await body(run);
  } finally {
    if (run.run) await run.quit();
  }
}

test("settings are kept over a restart and a refused value is explained", async () => {
  await during(home, async (run) => {
    await openPanel(run, "general");
    await enter(run, "#kb-setting-autosaveMs", "2.5");
    await until(() => storedSettings(home)?.autosaveMs === 2500, "the stored autosave delay");
    await enter(run, "#kb-setting-autosaveMs", "0.01");
    assert.equal(await act(run, ".kb-settings-refusal", (alert) => alert.getText()), "Invalid value: Settings");
    await until(async () => (await act(run, "#kb-setting-autosaveMs", (input) => input.getAttribute("value"))) === "2.5", "the stored value shown again");
    assert.equal(storedSettings(home).autosaveMs, 2500);
    await run.screenshot("settings-refused");
  });
  await during(home, async (run) => {
    await openPanel(run, "general");
    assert.equal(await act(run, "#kb-setting-autosaveMs", (input) => input.getAttribute("value")), "2.5");
  });
});

test("every panel, in English and in Arabic", async () => {
  await during(home, async (run) => {
    for (const language of ["en", "ar"]) {
      await openPanel(run, "language");
      await click(run, `#kb-setting-language option[value="${language}"]`);
      await until(async () => (await run.script("return document.documentElement.lang")) === language, language);
      for (const panel of PANELS) {
        await openPanel(run, panel);
        await run.screenshot(`settings-${panel}-${language}`);
      }
    }
    assert.equal(await run.script("return document.documentElement.dir"), "rtl");
    await click(run, ".kb-settings-head button");
    await run.screenshot("start-ar");
    await openPanel(run, "language");
    await click(run, '#kb-setting-language option[value="en"]');
  });
});

// What a page's frame shows, outside the writing surface.
const FRAME_STYLES = `
  const seen = {};
  for (const css of ["html", "body", ".kb-topbar", ".kb-actions button", ".kb-status", ".kb-tabs", ".kb-editor", ".kb-writing"]) {
    const element = document.querySelector(css);
    if (!element) continue;
    const style = getComputedStyle(element);
    seen[css] = [...style].filter((name) => !name.startsWith("--")).map((name) => name + ":" + style.getPropertyValue(name)).join(";");
  }
  return seen;`;

test("a theme written to disk is applied, and a hostile one reaches nothing outside the writing surface", async () => {
  const loads = [];
  const server = createServer((request, response) => {
    loads.push(request.url);
    response.end("");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const remote = `http://127.0.0.1:${server.address().port}`;
  const manifest = (name) => JSON.stringify({ name, tokens: { "kb-bg": "#123456" } });
  writeTheme(home, "sea", { "theme.json": manifest("Sea") });
  writeTheme(home, "storm", {
    "theme.json": manifest("Storm"),
    "theme.css": [
      `@import url(${remote}/import.css);`,
      `@import "${remote}/quoted.css";`,
      "body, .kb-topbar, .kb-status { background: red !important; color: red; }",
      "* { font-size: 40px; }",
      ".ProseMirror ~ div, .ProseMirror + div, .ProseMirror > p { color: red; }",
      `.ProseMirror h1 { background: u\\72l(${remote}/escaped.png); background-image: image("${remote}/image.png"); }`,
      `@font-face { font-family: x; src: url(${remote}/font.woff2); }`,
      "h1 { color: rgb(1, 2, 3); } /* unclosed",
    ].join("\n"),
  });
  const document = join(home.root, "theme.md");
  writeFileSync(document, "# Heading\n\nText.\n");
  try {
    await during(
      home,
      async (run) => {
        await find(run, ".ProseMirror h1");
        await openPanel(run, "appearance");
        await click(run, '#kb-setting-theme option[value="sea"]');
        await until(async () => (await run.script("return getComputedStyle(document.body).backgroundColor")) === "rgb(18, 52, 86)", "the theme's colour");
        const plain = await run.script(FRAME_STYLES);
        await click(run, '#kb-setting-theme option[value="storm"]');
        await until(async () => (await run.script("return document.body.dataset.theme")) === "storm", "the hostile theme");
        await click(run, ".kb-settings-head button");
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.deepEqual(await run.script(FRAME_STYLES), plain);
        assert.deepEqual(loads, []);
        await run.screenshot("theme-hostile");
      },
      [document],
    );
  } finally {
    server.close();
  }
});

test("the unsaved text of a killed run is offered again and recovered", async () => {
  // A home of its own: no earlier test's session or documents.
  const run = await Session.start();
  try {
    // Without the session, the text waits on the start screen rather than in a tab.
    await openPanel(run, "general");
    await click(run, "#kb-setting-restoreSession");
    await until(() => storedSettings(run.home)?.restoreSession === false, "the session switched off");
    await click(run, ".kb-settings-head button");
    await click(run, ".kb-actions > button:nth-last-child(4)");
    await run.typeAtEnd("writing", "Words worth keeping");
    await until(
      async () => (await run.call("request", { request: { type: "recoveries" } })).ok?.length === 1,
      "the recovery record",
    );
    await run.kill();
    await run.restart();
    await find(run, ".kb-recoveries li");
    assert.deepEqual(await run.violations(), []);
    await run.screenshot("start-recoveries");
    await click(run, ".kb-recoveries li button");
    await until(async () => (await run.shown("writing")).includes("Words worth keeping"), "the recovered text");
  } finally {
    await run.end();
  }
});
