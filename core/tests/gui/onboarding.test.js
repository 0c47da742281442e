// The first start in the real application: the onboarding in the system's language, its
// choices stored as they are made, then the start screen with its ways to begin; the
// onboarding shows once and never again. Screenshots of the onboarding and the start
// screen in English, Arabic and Japanese go to the output folder.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, installed } from "./app.js";
import { homes, until } from "./harness.js";

// Folders of a fresh user with the application installed.
const fresh = () => installed(homes());

const ONBOARDING = ".kb-onboarding";

// The system's language as a desktop session sets it: its locale, made here from the
// system's locale sources (a test machine may have none made), and LANG naming it.
const locales = mkdtempSync(join(tmpdir(), "kimbet-locales-"));
after(() => rmSync(locales, { recursive: true, force: true }));
const SYSTEM = Object.fromEntries(
  Object.entries({ en: "en_US", ar: "ar_EG", ja: "ja_JP" }).map(([language, locale]) => {
    const made = spawnSync("localedef", ["-i", locale, "-f", "UTF-8", join(locales, `${locale}.UTF-8`)], { encoding: "utf8" });
    assert.equal(made.status, 0, `localedef ${locale}: ${made.stderr}`);
    return [language, { LOCPATH: locales, LANG: `${locale}.UTF-8` }];
  }),
);

// What each language shows: the onboarding's title, its last button, the start screen's
// buttons and the page's direction.
const SHOWN = {
  en: { title: "Welcome to Kimbet", done: "Start writing", begin: ["New", "Open", "Open folder"], dir: "ltr" },
  ar: { title: "مرحبًا بك في Kimbet", done: "ابدأ الكتابة", begin: ["جديد", "فتح", "فتح مجلد"], dir: "rtl" },
  ja: { title: "Kimbet へようこそ", done: "書き始める", begin: ["新規", "開く", "フォルダを開く"], dir: "ltr" },
};

// Picks `value` in the onboarding's language list as a writer's pick does: its change event.
const chooseLanguage = (session, value) =>
  session.script(
    "const s = document.querySelector('#kb-onboarding-language'); s.value = arguments[0]; s.dispatchEvent(new Event('change', { bubbles: true }));",
    value,
  );

const stored = async (session) => (await session.call("request", { request: { type: "settings" } })).ok;

test("the first start's onboarding shows once, and its choices are the writer's from then on", async () => {
  const session = await Session.start({ home: fresh(), greeted: false, env: SYSTEM.en });
  try {
    await until(async () => (await session.texts(`${ONBOARDING} h2`))[0] === SHOWN.en.title, "the onboarding");
    assert.equal(await session.script("return document.querySelector('#kb-onboarding-telemetry').checked"), true);
    assert.equal(await session.script("return document.querySelector('.kb-onboarding input[value=light]').checked"), true);

    // The offer to open Markdown files, taken: the desktop says so from then on.
    await session.press(".kb-onboarding-default button");
    await until(async () => (await session.texts(".kb-onboarding-default [role=status]"))[0] === "Kimbet opens Markdown files.", "the claim");
    assert.equal((await session.call("request", { request: { type: "defaultApp" } })).ok.isDefault, true);

    // Each choice takes effect at once: the dark look, and no statistics.
    await session.press(".kb-look-dark");
    await until(async () => (await session.script("return document.documentElement.dataset.theme")) === "night", "the dark look");
    await session.press("#kb-onboarding-telemetry");
    await until(async () => (await stored(session)).telemetry === false, "the statistics switched off");
    await session.screenshot("onboarding-dark-en");
    // The language chosen is the window's at once, and the system's again after.
    await chooseLanguage(session, "ar");
    await until(async () => (await session.texts(`${ONBOARDING} h2`))[0] === SHOWN.ar.title, "the onboarding in Arabic");
    assert.equal(await session.script("return document.documentElement.dir"), "rtl");
    await chooseLanguage(session, "auto");
    await until(async () => (await session.texts(`${ONBOARDING} h2`))[0] === SHOWN.en.title, "the onboarding in English again");
    await session.press(".kb-onboarding-done");
    await until(async () => (await session.texts(ONBOARDING)).length === 0, "the onboarding ended");
    assert.deepEqual(
      Object.fromEntries(Object.entries(await stored(session)).filter(([key]) => ["theme", "themeChosen", "telemetry"].includes(key))),
      { theme: "night", themeChosen: true, telemetry: false },
    );
    // The offer made counts as the start screen's, which waits its week.
    assert.ok((await stored(session)).defaultAppAskedAt > 0);
    assert.deepEqual(await session.texts(".kb-start-begin button"), SHOWN.en.begin);

    // The next start has stored settings: no onboarding, the choices kept.
    await session.quit();
    await session.restart({ env: SYSTEM.en });
    assert.equal((await session.call("request", { request: { type: "firstRun" } })).ok, false);
    await until(async () => (await session.texts(".kb-start-begin button")).length === 3, "the start screen");
    assert.deepEqual(await session.texts(ONBOARDING), []);
    assert.equal(await session.script("return document.documentElement.dataset.theme"), "night");
  } finally {
    await session.end();
  }
});

for (const language of ["en", "ar", "ja"]) {
  test(`the onboarding and the start screen in the system's language: ${language}`, async () => {
    const session = await Session.start({ home: fresh(), greeted: false, env: SYSTEM[language] });
    try {
      const shown = SHOWN[language];
      await until(async () => (await session.texts(`${ONBOARDING} h2`))[0] === shown.title, `the onboarding in ${language}`);
      await until(async () => (await session.texts(".kb-onboarding-default")).length === 1, "the default-app offer");
      assert.equal(await session.script("return document.documentElement.dir"), shown.dir);
      assert.equal(await session.script("return document.querySelector('#kb-onboarding-language').value"), "auto");
      assert.deepEqual(await session.texts(".kb-onboarding-done"), [shown.done]);
      await session.screenshot(`onboarding-${language}`);
      assert.deepEqual(await session.violations(), []);
      await session.press(".kb-onboarding-done");
      await until(async () => (await session.texts(ONBOARDING)).length === 0, "the onboarding ended");
      assert.deepEqual(await session.texts(".kb-start-begin button"), shown.begin);
      // A file opened and closed again is the start screen's recent one.
      await session.open(session.file("notes.md", "# Notes\n"));
      await session.driver.actions().keyDown(Key.CONTROL).sendKeys("w").keyUp(Key.CONTROL).perform();
      await until(async () => (await session.texts(".kb-recent .kb-start-name")).includes("notes.md"), "the recent file");
      await session.screenshot(`start-${language}`);
      assert.deepEqual(await session.violations(), []);
    } finally {
      await session.end();
    }
  });
}
