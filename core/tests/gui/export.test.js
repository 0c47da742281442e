// The export and print dialogs in the real application: one document with a picture, a
// table, footnotes, a formula and coloured code, exported through the dialog and its save
// chooser to HTML, DOCX, HWPX, PDF and PNG, and the files read back by readers of their own
// (the page and its pictures folder, the HWPX reader, pdftotext, the PNG header); the
// printout goes as far as the system's print panel, which is closed unanswered. Pictures of the dialog in English and
// Arabic go to the build folder.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, Key } from "selenium-webdriver";
import { OUTPUT, Session } from "./app.js";
import { until } from "./harness.js";
import { hwpxText, squeezed } from "./hwpx.js";

const PICTURE = join(dirname(fileURLToPath(import.meta.url)), "../../../docs/window.png");
const DOCUMENT = [
  "# Quarterly report",
  "",
  "The window as the writer sees it:",
  "",
  "![The window](pictures/window.png)",
  "",
  "![The old chart](pictures/gone.png)",
  "",
  "| Region | Sales |",
  "| --- | ---: |",
  "| North | 1200 |",
  "| South | 980 |",
  "",
  "Growth follows $g = \\frac{s_1 - s_0}{s_0}$ as usual.[^source]",
  "",
  "```js",
  "const total = 1200 + 980;",
  "```",
  "",
  "```mermaid",
  "graph LR",
  "  North --> South",
  "```",
  "",
  "```python",
  "def growth(s0, s1):",
  "    return (s1 - s0) / s0",
  "```",
  "",
  "[^source]: Figures from the ledger of March.",
  "",
].join("\n");

let run;
let folder;
let path;

// The save chooser is a window of the program's own, out of the driver's reach: xdotool
// finds it on the display and presses Return there, taking the file it suggests.
function xdotool(...args) {
  return spawnSync("xdotool", args, { encoding: "utf8" });
}
async function acceptChooser(title) {
  const chooser = await until(() => {
    const found = xdotool("search", "--onlyvisible", "--name", `^${title}$`);
    return found.status === 0 ? found.stdout.trim().split("\n")[0] : null;
  }, `the chooser "${title}"`);
  assert.equal(xdotool("windowfocus", "--sync", chooser).status, 0);
  assert.equal(xdotool("key", "--clearmodifiers", "Return").status, 0);
}

const keys = (key, ...modifiers) => {
  const actions = run.driver.actions();
  for (const modifier of modifiers) actions.keyDown(modifier);
  actions.sendKeys(key);
  for (const modifier of modifiers.reverse()) actions.keyUp(modifier);
  return actions.perform();
};

// Opens the export dialog with its key and picks `format` in its list.
async function openDialog(format) {
  await keys("e", Key.CONTROL);
  await run.press(`#kb-export-format option[value="${format}"]`);
  await until(async () => (await run.script("return document.querySelector('#kb-export-format')?.value")) === format, `${format} chosen`);
}

// Exports with the dialog's button and the chooser's suggestion; answers the file written.
async function exportAs(format) {
  await openDialog(format);
  await run.press(".kb-export-start");
  await acceptChooser("Export");
  const written = await until(async () => {
    const [shown, failed] = await run.script(
      "return [document.querySelector('.kb-export-path')?.textContent ?? null, document.querySelector('.kb-export-failed')?.textContent ?? null]",
    );
    if (failed) throw new Error(`the ${format} export failed: ${failed}`);
    return shown;
  }, `the ${format} export`);
  return written;
}

async function closeDialog() {
  await run.press(".kb-export-dialog .kb-dialog-choices button:last-child");
  await until(async () => (await run.texts(".kb-export-dialog")).length === 0, "the dialog closed");
}

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
  folder = join(run.home.root, "report");
  mkdirSync(join(folder, "pictures"), { recursive: true });
  copyFileSync(PICTURE, join(folder, "pictures", "window.png"));
  path = join(folder, "Quarterly.md");
  run.file("report/Quarterly.md", DOCUMENT);
  await run.open(path);
});

// A test that failed half way leaves no dialog open for the next.
afterEach(async () => {
  if ((await run.texts(".kb-export-dialog")).length > 0) await closeDialog();
});

after(async () => {
  await run?.end();
});

test("the dialog asks each format for what it takes", async () => {
  await openDialog("pdf");
  const options = await run.script("return [...document.querySelectorAll('#kb-export-format option')].map((o) => [o.value, o.disabled])");
  assert.deepEqual(options, [
    ["html", false],
    ["pdf", false],
    ["png", false],
    ["docx", false],
    ["hwpx", false],
  ]);
  const margin = await run.driver.findElement(By.css("#kb-export-margin"));
  await margin.clear();
  await margin.sendKeys("50.1");
  assert.equal(await run.script("return document.querySelector('.kb-export-start').disabled"), true);
  await margin.clear();
  await margin.sendKeys("25");
  assert.equal(await run.script("return document.querySelector('.kb-export-start').disabled"), false);
  await run.screenshot("export-dialog-en");
  await run.press('#kb-export-format option[value="docx"]');
  const templates = await until(async () => {
    const listed = await run.texts("#kb-export-template option");
    return listed.length > 1 ? listed : null;
  }, "the templates");
  assert.ok(
    templates.slice(1).every((text) => text.includes(" · ")),
    templates.join(" | "),
  );
  await closeDialog();
});

test("HTML: the page with its table, footnote, typeset formula and coloured code, its picture in the folder beside it", async () => {
  const written = await exportAs("html");
  assert.equal(written, join(folder, "Quarterly.html"));
  // The page's text as shown: the soft hyphens of its hyphenation left out.
  const page = readFileSync(written, "utf8").replaceAll("\u00ad", "");
  for (const piece of ["<table", "North", "Figures from the ledger of March.", "<math", "tok-keyword"]) assert.ok(page.includes(piece), piece);
  // The diagram drawn by the page, in place of its code.
  assert.match(page, /<figure class="diagram">\s*<svg/);
  assert.ok(!page.includes("North --&gt; South"), "the diagram's code");
  // Code in a language the page loads on first use is coloured too.
  assert.match(page, /<span class="tok-keyword">def<\/span>/);
  const resources = readdirSync(folder).filter((name) => name.startsWith("Quarterly-resources"));
  assert.equal(resources.length, 1, readdirSync(folder).join(", "));
  const [picture] = readdirSync(join(folder, resources[0]));
  assert.match(picture, /^image-1\.png$/);
  assert.ok(page.includes(`${resources[0]}/${picture}`));
  assert.deepEqual(readFileSync(join(folder, resources[0], picture)), readFileSync(PICTURE));
  // The picture that is not there is told once, in the interface's words.
  assert.deepEqual(await run.texts(".kb-export-warnings li"), ["The picture “The old chart” could not be used and was left out."]);
  await run.screenshot("export-done-en");
  await closeDialog();
});

test("DOCX: the package holds the text, with the template chosen by name and standard", async () => {
  await openDialog("docx");
  const template = await until(async () => {
    const values = await run.script("return [...document.querySelectorAll('#kb-export-template option')].map((o) => o.value)");
    return values.length > 1 ? values[1] : null;
  }, "the templates");
  await run.press(`#kb-export-template option[value="${template}"]`);
  await run.press(".kb-export-start");
  await acceptChooser("Export");
  const written = await until(async () => (await run.texts(".kb-export-path"))[0], "the DOCX export");
  assert.equal(written, join(folder, "Quarterly.docx"));
  const body = spawnSync("unzip", ["-p", written, "word/document.xml"], {
    encoding: "utf8",
  });
  assert.equal(body.status, 0, body.stderr);
  // The picture that is not there is named by the interface's word for a picture.
  for (const piece of ["Quarterly report", "North", "[Picture: The old chart]"]) assert.ok(body.stdout.includes(piece), piece);
  // The diagram goes in as a picture of it, beside the document's own picture.
  assert.ok(!body.stdout.includes("North --&gt; South"), "the diagram's code");
  const media = spawnSync("unzip", ["-Z1", written], { encoding: "utf8" })
    .stdout.split("\n")
    .filter((name) => name.startsWith("word/media/"));
  assert.equal(media.length, 2, media.join(", "));
  await closeDialog();
});

test("HWPX: the package's text read back, with the templates offered as for DOCX", async () => {
  await openDialog("docx");
  const listed = async () => {
    const values = await run.script("return [...document.querySelectorAll('#kb-export-template option')].map((o) => o.value)");
    return values.length > 1 ? values : null;
  };
  const forDocx = await until(listed, "the DOCX templates");
  await run.press('#kb-export-format option[value="hwpx"]');
  const forHwpx = await until(listed, "the HWPX templates");
  assert.deepEqual(forHwpx, forDocx);
  await run.press('#kb-export-template option[value="korea-official"]');
  await run.press(".kb-export-start");
  await acceptChooser("Export");
  const written = await until(async () => {
    const [shown, failed] = await run.script(
      "return [document.querySelector('.kb-export-path')?.textContent ?? null, document.querySelector('.kb-export-failed')?.textContent ?? null]",
    );
    if (failed) throw new Error(`the HWPX export failed: ${failed}`);
    return shown;
  }, "the HWPX export");
  assert.equal(written, join(folder, "Quarterly.hwpx"));
  const text = squeezed(await hwpxText(written));
  for (const piece of ["Quarterly report", "The window as the writer sees it:", "const total = 1200 + 980;", "[Picture: The old chart]"]) {
    assert.ok(text.includes(squeezed(piece)), `${piece} in ${text}`);
  }
  assert.deepEqual(await run.texts(".kb-export-warnings li"), ["The picture “The old chart” could not be used and was left out."]);
  await closeDialog();
});

test("PDF: its text read back holds the heading, the table, the footnote and the code", async () => {
  const written = await exportAs("pdf");
  assert.equal(written, join(folder, "Quarterly.pdf"));
  const text = spawnSync("pdftotext", ["-layout", written, "-"], {
    encoding: "utf8",
  });
  assert.equal(text.status, 0, text.stderr);
  for (const piece of ["Quarterly report", "North", "1200", "Figures from the ledger of March.", "const total"]) assert.ok(text.stdout.includes(piece), piece);
  // Its first page as a picture beside the screenshots, to be looked at.
  spawnSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", written, join(OUTPUT, "export-pdf-page")]);
  await closeDialog();
});

test("PNG: one picture of the page, 800 CSS pixels drawn at twice their size", async () => {
  const written = await exportAs("png");
  assert.equal(written, join(folder, "Quarterly.png"));
  const bytes = readFileSync(written);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  assert.equal(bytes.readUInt32BE(16), 1600);
  assert.ok(bytes.readUInt32BE(20) > 1600, "taller than wide");
  copyFileSync(written, join(OUTPUT, "export-page.png"));
  await closeDialog();
});

test("print: the dialog waits for the system's print panel and goes when it is closed", async () => {
  await keys("p", Key.CONTROL, Key.ALT);
  await until(async () => (await run.texts(".kb-print-dialog")).length === 1, "the print dialog");
  const panel = await until(() => {
    const found = xdotool("search", "--all", "--onlyvisible", "--pid", String(run.run.app), "--name", "^Print$");
    return found.status === 0 ? found.stdout.trim().split("\n")[0] : null;
  }, "the print panel");
  // Meanwhile the dialog says, in words, what the job is at.
  const [stage] = await run.texts(".kb-print-dialog .kb-export-progress span");
  assert.ok(stage && !stage.startsWith("backend."), stage);
  await run.screenshot("print-dialog-en");
  assert.equal(xdotool("windowfocus", "--sync", panel).status, 0);
  assert.equal(xdotool("key", "--clearmodifiers", "Escape").status, 0);
  await until(async () => (await run.texts(".kb-print-dialog")).length === 0, "the print dialog gone");
  // Closing the panel is the writer's answer, not a failure to tell.
  assert.deepEqual(await run.notices(), []);
});

test("in Arabic the dialog reads from the right", async () => {
  await run.configure({ language: "ar" });
  await until(async () => (await run.script("return document.documentElement.dir")) === "rtl", "the Arabic interface");
  await openDialog("pdf");
  assert.equal(await run.script("return document.querySelector('#kb-export-title').textContent"), "تصدير");
  await run.screenshot("export-dialog-ar");
  // The page of the first export goes, so that the chooser has no file to ask about.
  rmSync(join(folder, "Quarterly.html"));
  await run.press('#kb-export-format option[value="html"]');
  await run.press(".kb-export-start");
  await acceptChooser("تصدير");
  await until(async () => (await run.texts(".kb-export-path")).length === 1, "the Arabic export");
  assert.ok(existsSync(join(folder, "Quarterly.html")));
  await run.screenshot("export-done-ar");
  await closeDialog();
});
