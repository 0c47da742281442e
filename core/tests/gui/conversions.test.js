// The export routes in the real application, through the conversion requests the page
// sends: an HTML page that a web view shows with its pictures from the folder beside it, a
// PDF whose text and outline a PDF reader reads back, a PNG 1,600 pixels wide, a DOCX that
// LibreOffice reads; a quit while a long export runs ends it and leaves the old file; a kill
// in the middle leaves the old file too, and the next export into that folder leaves no
// temporary file behind.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  writeFileSync,
} from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Session, OUTPUT } from "./app.js";
import { launch, picture, until } from "./harness.js";

const BROWSER =
  process.env.KIMBET_BROWSER ??
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const PICTURE = join(
  dirname(fileURLToPath(import.meta.url)),
  "../../../docs/window.png",
);
const DOCUMENT = [
  "# Quarterly report",
  "",
  "![The window](pictures/window.png)",
  "",
  "## Regions",
  "",
  "| Region | Sales |",
  "| --- | ---: |",
  "| North | 1200 |",
  "",
  "Growth was steady.[^1]",
  "",
  "## Outlook",
  "",
  "More to come.",
  "",
  "[^1]: Figures from the ledger.",
  "",
].join("\n");
// Long enough that printing it takes a while: a quit or a kill comes in the middle.
const LONG = Array.from(
  { length: 4000 },
  (_, i) => `## Section ${i}\n\nWords of section ${i}, and more of them.\n`,
).join("\n");

let session;
let folder;

before(async () => {
  session = await Session.start();
  folder = join(session.home.root, "exports");
  mkdirSync(join(folder, "pictures"), { recursive: true });
  copyFileSync(PICTURE, join(folder, "pictures", "window.png"));
});

after(async () => {
  await session?.end();
});

async function request(type, fields = {}) {
  const answer = await session.call("request", {
    request: { type, ...fields },
  });
  if (!("ok" in answer)) throw new Error(`${type}: ${JSON.stringify(answer)}`);
  return answer.ok;
}

// Opens `name` in the exports folder holding `text`; answers the document's id.
async function opened(name, text) {
  writeFileSync(join(folder, name), text);
  return (await request("open", { path: join(folder, name) })).id;
}

function exportOf(id, path, format, more = {}) {
  return {
    kind: "export",
    id,
    revision: 0,
    path,
    format,
    pageNumbers: false,
    breakBeforeH1: false,
    bookmarks: true,
    ...more,
  };
}

// Polls the job every 150 ms, as the dialog does, until `done` says so of its progress.
async function pollUntil(id, done, what) {
  let last;
  await until(
    async () => {
      last = await request("conversion", { id });
      return done(last);
    },
    what,
    600,
  );
  return last;
}

async function exported(input) {
  const id = await request("convert", { input });
  const progress = await pollUntil(
    id,
    (p) => p.state !== "running",
    `the export to ${input.path}`,
  );
  await request("releaseConversion", { id });
  return progress;
}

function temporaries() {
  return readdirSync(folder).filter((name) => name.startsWith(".kimbet-"));
}

test("an HTML page shows its pictures from the folder beside it", async () => {
  const id = await opened("report.md", DOCUMENT);
  const progress = await exported(
    exportOf(id, join(folder, "report.html"), "html"),
  );
  assert.equal(progress.state, "done", JSON.stringify(progress.error));
  assert.deepEqual(progress.warnings, []);
  const resources = "report-resources";
  assert.ok(readdirSync(folder).includes(resources), "the pictures' folder");
  assert.deepEqual(readdirSync(join(folder, resources)), ["image-1.png"]);
  assert.deepEqual(temporaries(), []);

  const browser = await launch({
    binary: BROWSER,
    name: "MiniBrowser",
    env: { WEBKIT_DISABLE_COMPOSITING_MODE: "0" },
  });
  try {
    await browser.driver.get(pathToFileURL(join(folder, "report.html")).href);
    await until(
      () =>
        browser.driver.executeScript(
          "return document.readyState === 'complete'",
        ),
      "the page",
    );
    const shown = await browser.driver.executeScript(
      "const img = document.querySelector('img'); return [img.getAttribute('src'), img.complete, img.naturalWidth];",
    );
    assert.equal(shown[0], `${resources}/image-1.png`);
    assert.equal(shown[1], true);
    assert.ok(shown[2] > 0, "the picture was loaded");
    assert.equal(
      await browser.driver.executeScript(
        "return document.querySelectorAll('table td').length",
      ),
      2,
    );
    writeFileSync(
      join(OUTPUT, "conversions-html-page.png"),
      Buffer.from(await picture(browser.driver), "base64"),
    );
  } finally {
    await browser.stop();
  }
});

test("a PDF holds the text and an outline of the headings", async () => {
  const id = await opened("pdf-report.md", DOCUMENT);
  const target = join(folder, "report.pdf");
  const progress = await exported(
    exportOf(id, target, "pdf", { margin_mm: 15 }),
  );
  assert.equal(progress.state, "done", JSON.stringify(progress.error));
  assert.equal(progress.path, target);
  const text = spawnSync("pdftotext", ["-layout", target, "-"], {
    encoding: "utf8",
  });
  assert.equal(text.status, 0, text.stderr);
  for (const words of [
    "Quarterly report",
    "North",
    "1200",
    "Figures from the ledger.",
  ]) {
    assert.ok(text.stdout.includes(words), `"${words}" in the PDF's text`);
  }
  const outline = spawnSync(
    "pdftohtml",
    ["-xml", "-stdout", "-i", "-q", target],
    { encoding: "utf8" },
  );
  assert.equal(outline.status, 0, outline.stderr);
  const items = [
    ...outline.stdout.matchAll(/<item page="\d+">([^<]*)<\/item>/g),
  ].map((m) => m[1]);
  assert.deepEqual(items.slice(0, 1), ["Quarterly report"]);
  assert.ok(
    items.includes("Regions") && items.includes("Outlook"),
    items.join(", "),
  );
  assert.deepEqual(temporaries(), []);
});

test("a PNG is the page 800 CSS pixels wide at twice the pixels", async () => {
  const id = await opened("png-report.md", DOCUMENT);
  const target = join(folder, "report.png");
  const progress = await exported(exportOf(id, target, "png"));
  assert.equal(progress.state, "done", JSON.stringify(progress.error));
  const bytes = readFileSync(target);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  assert.equal(bytes.readUInt32BE(16), 1600);
  assert.ok(bytes.readUInt32BE(20) > 200, "the page's height");
  copyFileSync(target, join(OUTPUT, "conversions-png-export.png"));
});

test("a DOCX that LibreOffice reads holds the text, the table and the notes", async () => {
  const id = await opened("docx-report.md", DOCUMENT);
  const target = join(folder, "report.docx");
  const progress = await exported(
    exportOf(id, target, "docx", { template: "default", notes: "Notes" }),
  );
  assert.equal(progress.state, "done", JSON.stringify(progress.error));
  const converted = spawnSync(
    "soffice",
    [
      "--headless",
      "--norestore",
      `-env:UserInstallation=file://${join(session.home.root, "office")}`,
      "--convert-to",
      "txt:Text",
      "--outdir",
      folder,
      target,
    ],
    { encoding: "utf8", timeout: 120000 },
  );
  assert.equal(converted.status, 0, converted.stderr);
  const text = readFileSync(join(folder, "report.txt"), "utf8");
  for (const words of [
    "Quarterly report",
    "Regions",
    "North",
    "1200",
    "Notes",
    "Figures from the ledger.",
  ]) {
    assert.ok(text.includes(words), `"${words}" in the document's text`);
  }
  assert.deepEqual(temporaries(), []);
});

test("a quit while a long PDF export runs ends it and keeps the old file", async () => {
  const id = await opened("long.md", LONG);
  const target = join(folder, "long.pdf");
  writeFileSync(target, "old");
  const job = await request("convert", { input: exportOf(id, target, "pdf") });
  await pollUntil(
    job,
    (p) => p.stage === "backend.generating" || p.state !== "running",
    "the export under way",
  );
  await session.quit();
  assert.equal(readFileSync(target, "utf8"), "old");
  assert.deepEqual(temporaries(), []);
  await session.restart();
});

test("a kill in the middle of an export leaves the old file, and the next export there no temporary", async () => {
  const id = await opened("killed.md", LONG);
  const target = join(folder, "killed.pdf");
  writeFileSync(target, "old");
  const job = await request("convert", { input: exportOf(id, target, "pdf") });
  await pollUntil(
    job,
    (p) => p.stage === "backend.generating" || p.state !== "running",
    "the export under way",
  );
  await session.kill();
  assert.equal(readFileSync(target, "utf8"), "old");
  await session.restart();
  const small = await opened("small.md", "# Small\n");
  const progress = await exported(
    exportOf(small, join(folder, "small.html"), "html"),
  );
  assert.equal(progress.state, "done", JSON.stringify(progress.error));
  assert.equal(readFileSync(target, "utf8"), "old");
  assert.deepEqual(temporaries(), []);
  assert.ok(existsSync(join(folder, "small.html")));
});
