// The publish dialog in the real application: one document with a picture, a link, a
// footnote, a table and code, copied for the article editor and for Notion, and the
// clipboard read back with xclip as the editors would read it: the HTML with its text beside
// it for the one (pandoc reads the HTML too), the Markdown text alone for the other, then
// the step picture from the strip as a PNG. The long image's pages saved into a folder and
// read back; a static-site post written, then replaced once the dialog has asked. Pictures
// of the dialog in English, Chinese and Arabic go to the build folder.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

const PICTURE = join(dirname(fileURLToPath(import.meta.url)), "../../../docs/window.png");
const DOCUMENT = [
  "# Field notes",
  "",
  "We walked the [river path](https://example.org/river) at dawn.[^when]",
  "",
  "![The window](pictures/window.png)",
  "",
  "| Bird | Count |",
  "| --- | ---: |",
  "| Heron | 3 |",
  "",
  "```",
  "count = 3",
  "```",
  "",
  "[^when]: Half past five.",
  "",
].join("\n");

let run;
let folder;

// Answers the page's next folder chooser with `path`, as a writer choosing it there would:
// the desktop's chooser is a window of its own, out of the driver's reach.
const chooseFolder = (path) =>
  run.script(
    `const handler = window.webkit.messageHandlers.kimbet;
     const send = handler.postMessage.bind(handler);
     handler.postMessage = (message) => {
       if (message.cmd !== "plugin:dialog|open") return send(message);
       delete handler.postMessage;
       return Promise.resolve({ ok: arguments[0] });
     };`,
    path,
  );

// What the clipboard offers as `target`, or null when it offers no such form.
function clipboard(target) {
  const read = spawnSync("xclip", ["-selection", "clipboard", "-t", target, "-o"]);
  return read.status === 0 ? read.stdout : null;
}

// A PNG's width and height, from its header.
const sizeOf = (png) => [png.readUInt32BE(16), png.readUInt32BE(20)];

const keys = (key, ...modifiers) => {
  const actions = run.driver.actions();
  for (const modifier of modifiers) actions.keyDown(modifier);
  actions.sendKeys(key);
  for (const modifier of modifiers.reverse()) actions.keyUp(modifier);
  return actions.perform();
};

// Opens the dialog with its key and picks `preset`; waits for that destination's preview
// page.
async function openDialog(preset) {
  await keys("p", Key.CONTROL, Key.SHIFT);
  await run.press(`#kb-publish-destination option[value="${preset}"]`);
  // The long image shows its pages instead of a page.
  if (preset === "long-image") return;
  await until(
    async () =>
      (await run.script(
        "const frame = document.querySelector('.kb-publish-preview iframe.kb-publish-page'); return frame?.dataset.preset === arguments[0] && frame.srcdoc.includes('Field notes')",
        preset,
      )) === true,
    `the ${preset} preview`,
  );
}

async function closeDialog() {
  await run.press(".kb-publish-dialog .kb-dialog-choices button:last-child");
  await until(async () => (await run.texts(".kb-publish-dialog")).length === 0, "the dialog closed");
}

// Copies for the chosen destination and waits for what the clipboard then holds as `target`.
async function copy(target, holds) {
  await run.press(".kb-publish-copy");
  await until(async () => (await run.texts(".kb-publish-strip")).length === 1, "the strip");
  return until(() => {
    const held = clipboard(target)?.toString("utf8") ?? null;
    return held !== null && holds(held) ? held : null;
  }, `the clipboard's ${target}`);
}

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
  folder = join(run.home.root, "notes");
  mkdirSync(join(folder, "pictures"), { recursive: true });
  copyFileSync(PICTURE, join(folder, "pictures", "window.png"));
  run.file("notes/Field.md", DOCUMENT);
  await run.open(join(folder, "Field.md"));
});

// A test that failed half way leaves no dialog or strip for the next.
afterEach(async () => {
  if ((await run.texts(".kb-publish-dialog")).length > 0) await closeDialog();
  if ((await run.texts(".kb-publish-strip")).length > 0) await run.press(".kb-publish-strip-close");
});

after(async () => {
  await run?.end();
});

test("the dialog offers every destination and says what each changes", async () => {
  await openDialog("wechat");
  const destinations = await run.script("return [...document.querySelectorAll('#kb-publish-destination option')].map((o) => o.value)");
  assert.deepEqual(destinations, ["wechat", "zhihu", "gdocs", "notion", "word-mail", "long-image", "static-site"]);
  const strategies = await run.script("return [...document.querySelectorAll('#kb-publish-images option')].map((o) => o.value)");
  assert.deepEqual(strategies, ["steps", "keep-url"]);
  const losses = await run.script("return [...document.querySelectorAll('.kb-publish-losses li')].map((li) => li.dataset.kind)");
  assert.ok(losses.includes("footnotesEndnotes"), losses.join(", "));
  const checks = await run.script("return [...document.querySelectorAll('.kb-publish-checks li')].map((li) => li.dataset.kind)");
  assert.equal(checks.at(-1), "size");
  await run.screenshot("publish-dialog-en");
  await closeDialog();
});

test("wechat: the clipboard holds the article's HTML with the text beside it, and the strip hands over its picture", async () => {
  await openDialog("wechat");
  const html = await copy("text/html", (held) => held.startsWith('<meta charset="utf-8"><section'));
  for (const piece of ["[Picture 1]", "Half past five.", "https://example.org/river", "Heron"]) assert.ok(html.includes(piece), piece);
  for (const gone of ["class=", "<script", "<style"]) assert.ok(!html.includes(gone), gone);
  assert.equal(clipboard("UTF8_STRING")?.toString("utf8"), DOCUMENT);
  // Another program's HTML reader finds the whole text in it.
  const read = spawnSync("pandoc", ["-f", "html", "-t", "plain", "--wrap=none"], { input: html, encoding: "utf8" });
  assert.equal(read.status, 0, read.stderr);
  for (const piece of ["Field notes", "We walked the river path^([1]) at dawn.^([2])", "Heron", "count = 3", "[2] Half past five."]) {
    assert.ok(read.stdout.includes(piece), `${piece} in ${read.stdout}`);
  }

  const steps = await run.script("return [...document.querySelectorAll('.kb-publish-step')].map((b) => b.dataset.step)");
  assert.deepEqual(steps, ["1"]);
  await run.screenshot("publish-strip-en");
  await run.press('.kb-publish-step[data-step="1"]');
  const png = await until(() => {
    const held = clipboard("image/png");
    return held !== null && held.length > 24 ? held : null;
  }, "the clipboard's picture");
  assert.deepEqual(sizeOf(png), sizeOf(readFileSync(PICTURE)));
  await until(async () => (await run.texts(".kb-publish-step-copied")).length === 1, "the step marked copied");
});

test("notion: the clipboard holds the Markdown text alone", async () => {
  await openDialog("notion");
  const text = await copy("UTF8_STRING", (held) => held.includes("Half past five."));
  assert.ok(text.startsWith("# Field notes\n"), text);
  assert.ok(text.includes("\\[Picture 1\\]"), text);
  const targets = clipboard("TARGETS")?.toString("utf8") ?? "";
  assert.ok(!targets.includes("text/html"), targets);
});

test("long image: the pages drawn for the preview are saved into the folder chosen", async () => {
  await openDialog("long-image");
  const pages = await until(async () => {
    const shown = await run.script("return [...document.querySelectorAll('.kb-publish-pages img')].map((img) => img.complete ? img.naturalWidth : 0)");
    return shown.length > 0 && shown.every((width) => width > 0) ? shown : null;
  }, "the long image's pages");
  // 1080 pixels wide at the default width.
  assert.ok(pages.every((width) => width === 1080), pages.join(", "));
  await run.screenshot("publish-long-image-en");
  const target = join(run.home.root, "pages");
  mkdirSync(target);
  await chooseFolder(target);
  await run.press(".kb-publish-save");
  const saved = await until(async () => {
    const listed = await run.texts(".kb-publish-saved li bdi");
    return listed.length === pages.length ? listed : null;
  }, "the saved pages");
  for (const path of saved) {
    assert.ok(path.startsWith(target), path);
    const png = readFileSync(path);
    assert.equal(png.subarray(1, 4).toString("latin1"), "PNG");
    assert.equal(sizeOf(png)[0], 1080);
  }
  await closeDialog();
});

test("static-site post: written into the site, then asked before it is replaced", async () => {
  const site = join(run.home.root, "site");
  mkdirSync(site);
  await openDialog("static-site");
  await run.press('#kb-publish-generator option[value="hugo"]');
  await chooseFolder(site);
  await run.press(".kb-publish-folder-pick");
  await until(async () => (await run.texts(".kb-publish-folder-path"))[0]?.includes(site), "the site folder");
  const write = async () => {
    await run.press(".kb-publish-write");
  };
  await write();
  const shown = await until(async () => (await run.texts(".kb-publish-shown"))[0], "the post written");
  const post = join(site, "content", "posts", "field-notes", "index.md");
  assert.ok(existsSync(post), `${shown}: ${post}`);
  assert.match(readFileSync(post, "utf8"), /^---\ntitle: /);
  await run.screenshot("publish-site-en");
  // Written again, the post is in the way: the dialog asks, and replaces it when told.
  await write();
  const existing = await until(async () => {
    const listed = await run.texts(".kb-publish-exists li");
    return listed.length > 0 ? listed : null;
  }, "the question to replace");
  assert.ok(existing.some((entry) => entry.includes("index.md")), existing.join(", "));
  await run.press(".kb-publish-replace");
  await until(async () => (await run.texts(".kb-publish-exists li")).length === 0 && (await run.texts(".kb-publish-shown")).length === 1, "the post replaced");
  await closeDialog();
});

test("in Chinese and Arabic the dialog speaks the interface's language", async () => {
  for (const [language, dir, name] of [
    ["zh-CN", "ltr", "publish-dialog-zh"],
    ["ar", "rtl", "publish-dialog-ar"],
  ]) {
    await run.configure({ language });
    await until(async () => (await run.script("return document.documentElement.dir")) === dir, `the ${language} interface`);
    await openDialog("wechat");
    const title = await run.script("return document.querySelector('#kb-publish-title').textContent");
    assert.notEqual(title, "Publish");
    await run.screenshot(name);
    await closeDialog();
  }
});
