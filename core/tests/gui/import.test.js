// The import dialog in the real application: a DOCX that pandoc makes with a picture is
// chosen in the native chooser, its Markdown shown with the warnings, one line edited in the
// dialog's text, and Accept opens a new tab holding the edited text, its picture stored as
// the new document's asset and shown in the writing view. Cancel releases the job.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

const PICTURE = join(
  dirname(fileURLToPath(import.meta.url)),
  "../../../docs/window.png",
);

let run;
let docx;

function xdotool(...args) {
  return spawnSync("xdotool", args, { encoding: "utf8" });
}
const titled = (title) => {
  const found = xdotool("search", "--onlyvisible", "--name", `^${title}$`);
  return found.status === 0 ? found.stdout.trim().split("\n") : [];
};

// Waits for the chooser titled `title` and answers it with `path` typed as its location,
// pressing Return until it is gone (the first may only take a completion). The first chooser
// of a run may still be setting itself up when the keys come: the path is typed again now and
// then.
async function choose(title, path) {
  const chooser = await until(() => titled(title)[0], `the chooser "${title}"`);
  let round = 0;
  await until(() => {
    if (titled(title).length === 0) return true;
    // The chooser may close between the look and the key: a failed key is looked at again.
    xdotool("windowfocus", "--sync", chooser);
    if (round++ % 10 === 0) {
      xdotool("key", "--clearmodifiers", "ctrl+l");
      xdotool("key", "--clearmodifiers", "ctrl+a");
      xdotool("type", "--delay", "20", path);
    }
    xdotool("key", "Return");
    return false;
  }, `the chooser "${title}" closed`);
}

const importKeys = () =>
  run.driver
    .actions()
    .keyDown(Key.CONTROL)
    .keyDown(Key.SHIFT)
    .sendKeys("i")
    .keyUp(Key.SHIFT)
    .keyUp(Key.CONTROL)
    .perform();

// Opens the dialog on the DOCX and waits for its Markdown.
async function imported() {
  await importKeys();
  await choose("Import", docx);
  return until(async () => {
    const [text, failed] = await run.script(
      // A short text: the editor draws all its lines.
      `const lines = [...document.querySelectorAll('.kb-import-text .cm-line')].map((l) => l.textContent);
       return [lines.length > 0 ? lines.join('\\n') : null, document.querySelector('.kb-import-failed')?.textContent ?? null]`,
    );
    if (failed) throw new Error(`the import failed: ${failed}`);
    return text;
  }, "the imported Markdown");
}

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
  const folder = join(run.home.root, "mail");
  mkdirSync(folder, { recursive: true });
  copyFileSync(PICTURE, join(folder, "window.png"));
  run.file(
    "mail/letter.md",
    "# Letter\n\nDear reader,\n\n![The window](window.png)\n\nYours.\n",
  );
  docx = join(folder, "letter.docx");
  const made = spawnSync("pandoc", ["letter.md", "-o", "letter.docx"], {
    cwd: folder,
    encoding: "utf8",
  });
  assert.equal(made.status, 0, made.stderr);
});

after(async () => {
  await run?.end();
});

test("a DOCX from pandoc opens as a new tab with the line the writer edited and its picture", async () => {
  const text = await imported();
  assert.match(
    text,
    // The picture's alternative text is the interface's word for a picture.
    /^# Letter\n\nDear reader,\n\n!\[Picture\]\(kimbet-import-image-[0-9a-f-]{36}\)\n/,
  );
  assert.ok(text.includes("Yours."), text);
  await run.screenshot("import-dialog-en");

  // The second line of text, edited with keys in the dialog's text.
  const area = await run.driver.findElement(By.css(".kb-import-text .cm-content"));
  await area.click();
  await run.driver
    .actions()
    .keyDown(Key.CONTROL)
    .sendKeys(Key.HOME)
    .keyUp(Key.CONTROL)
    .perform();
  await run.driver
    .actions()
    .sendKeys(Key.DOWN, Key.DOWN, Key.END, Key.BACK_SPACE, " and friend,")
    .perform();
  await run.press(".kb-import-accept");
  await until(
    async () => (await run.texts(".kb-import-dialog")).length === 0,
    "the dialog closed",
  );

  await run.mode("source");
  const lines = () =>
    run.script(
      "return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent)",
    );
  const shown = await until(async () => {
    const now = await lines();
    return now.length > 4 ? now : null;
  }, "the new document's text");
  assert.equal(shown[2], "Dear reader and friend,");
  assert.match(shown[4], /^!\[Picture\]\(<assets\/import\.png>\)$/);

  // The picture drawn at its own size: the asset's bytes are the picture pandoc packed.
  await run.mode("writing");
  const width = await until(
    () =>
      run.script(
        "const img = document.querySelector('.kb-writing .kb-image img'); return img && img.complete && img.naturalWidth > 0 ? img.naturalWidth : null",
      ),
    "the picture shown",
  );
  assert.equal(width, readFileSync(PICTURE).readUInt32BE(16));
  await run.screenshot("import-accepted-en");
});

test("Cancel closes the dialog and the job goes with it", async () => {
  await imported();
  await run.press(".kb-import-cancel");
  await until(
    async () => (await run.texts(".kb-import-dialog")).length === 0,
    "the dialog closed",
  );
  // Another import may start at once: the window holds no job that runs.
  await imported();
  await run.press(".kb-import-cancel");
});
