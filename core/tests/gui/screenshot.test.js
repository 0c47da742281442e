// Screenshots in the real application, on a virtual display of two monitors ("left"
// 1000x600 at (0, 0), "right" 600x400 at (1000, 100)): the capture shortcut pressed with
// xdotool shows an overlay on each monitor; a region dragged on the left one, with an arrow
// and a text drawn in it, goes into the document (a picture beside it and its link in the
// text), onto the clipboard (xclip reads a PNG of the region's size) and into a file named
// in the desktop's save chooser; the frame scheme answers the overlays and refuses the
// document window. Pictures of the whole screen with the overlays go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { OUTPUT, Session } from "./app.js";
import { until } from "./harness.js";

let run;
let main;
let log;

const xdotool = (...args) =>
  execFileSync("xdotool", args, { encoding: "utf8" });
const lines = () =>
  existsSync(log) ? readFileSync(log, "utf8").split("\n") : [];
const sizeOf = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

// The whole screen as a PNG file in the output folder.
function screen(name) {
  execFileSync("maim", [join(OUTPUT, `${name}.png`)]);
}

// The overlays the X server shows now.
function overlaysShown() {
  const found = spawnSync(
    "xdotool",
    ["search", "--onlyvisible", "--name", "^kimbet-shot$"],
    { encoding: "utf8" },
  );
  return found.stdout.split("\n").filter(Boolean).length;
}

// The driver's handle of the overlay of monitor `n`, found by its page's label.
async function overlay(n) {
  return until(async () => {
    for (const handle of await run.driver.getAllWindowHandles()) {
      await run.driver.switchTo().window(handle);
      const label = await run.script("return window.__KIMBET__?.label ?? ''");
      if (label === `shot-${n}`) return handle;
    }
    await run.driver.switchTo().window(main);
    return false;
  }, `the overlay shot-${n}`);
}

// Presses the shortcut and waits until both overlays' pages drew their frames and the
// overlays show.
async function capture() {
  const before = lines().length;
  xdotool("key", "ctrl+alt+s");
  const since = () => lines().slice(before);
  await until(
    () =>
      since().filter((line) =>
        / shown monitor [01]: capture under way true$/.test(line),
      ).length === 2,
    "both overlays drawn",
  );
  await until(
    () =>
      since().filter((line) => /reveal shot-[01]: show Ok/.test(line)).length >=
      2,
    "both overlays shown",
  );
  await until(() => overlaysShown() === 2, "two overlay windows on the screen");
}

// Drags a region on the left monitor and draws an arrow and a text in it, in the overlay.
async function annotate() {
  xdotool(
    "mousemove",
    "100",
    "100",
    "mousedown",
    "1",
    "mousemove",
    "200",
    "160",
    "mousemove",
    "300",
    "250",
    "mouseup",
    "1",
  );
  await overlay(0);
  await until(
    async () =>
      (await run.driver.findElements(By.css(".kb-shot-bar"))).length === 1,
    "the tools",
  );
  await (await run.driver.findElement(By.css(".kb-shot-arrow"))).click();
  xdotool(
    "mousemove",
    "120",
    "120",
    "mousedown",
    "1",
    "mousemove",
    "200",
    "180",
    "mousemove",
    "260",
    "220",
    "mouseup",
    "1",
  );
  await (await run.driver.findElement(By.css(".kb-shot-text"))).click();
  xdotool("mousemove", "130", "200", "click", "1");
  xdotool("type", "Look");
}

async function finish(label) {
  const buttons = await run.driver.findElements(By.css(".kb-shot-bar button"));
  for (const button of buttons) {
    if ((await button.getText()) === label) {
      await button.click();
      break;
    }
  }
  await run.driver.switchTo().window(main);
  await until(() => overlaysShown() === 0, "the overlays hidden");
}

before(async () => {
  run = await Session.start();
  main = await run.driver.getWindowHandle();
  log = join(
    run.home.env.XDG_DATA_HOME,
    "app.kimbet.desktop",
    "screenshot.log",
  );
  await until(
    () =>
      lines().some((line) =>
        line.endsWith("shortcut Control+Alt+S: registered"),
      ),
    "the shortcut registered",
  );
});

after(async () => {
  await run?.end();
});

test("the shortcut shows an overlay on each monitor, and the picture goes into the document", async () => {
  const folder = join(run.home.root, "notes");
  mkdirSync(folder);
  await run.openNew("notes/trip.md", "The view:\n", "source");
  await capture();
  screen("screenshot-overlays");
  await annotate();
  screen("screenshot-annotated-en");
  await finish("Insert into the document");
  const link = await until(async () => {
    const text = await run.script(
      "return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent).join('\\n')",
    );
    return /!\[[^\]]*\]\(<?([^)>]+\.png)>?\)/.exec(text)?.[1];
  }, "the picture's link").catch(async (error) => {
    throw new Error(
      `${error.message}; notices ${JSON.stringify(await run.notices())}; log ${lines().slice(-8).join(" | ")}`,
    );
  });
  const stored = join(folder, decodeURIComponent(link));
  await until(() => existsSync(stored), "the picture beside the document");
  assert.deepEqual(sizeOf(readFileSync(stored)), [200, 150]);
});

test("the frame scheme answers the overlays and refuses the document window", async () => {
  await capture();
  const frame = lines()
    .map((line) => / frame (\d+-0): found/.exec(line)?.[1])
    .filter(Boolean)
    .at(-1);
  assert.ok(frame, "the overlay asked for its frame");
  const fetched = (script) =>
    run.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       fetch("kimbet-shot://localhost/" + arguments[0]).then((r) => done(r.status), (e) => done(String(e)));`,
      script,
    );
  assert.equal(await fetched(frame), 404);
  assert.ok(
    lines().some((line) => line.endsWith(`frame ${frame}: refused to main`)),
  );
  await overlay(0);
  assert.equal(await fetched(frame), 200);
  assert.equal(await fetched(`//${frame}`), 200);
  assert.equal(await fetched(`${frame}?again`), 200);
  assert.equal(await fetched("7-%30"), 404);
  xdotool("key", "Escape");
  await run.driver.switchTo().window(main);
  await until(() => overlaysShown() === 0, "the overlays hidden");
  await overlay(0);
  assert.equal(await fetched(frame), 404);
  await run.driver.switchTo().window(main);
});

test("a copied region is a PNG of its size on the clipboard", async () => {
  await capture();
  await annotate();
  await finish("Copy");
  const png = await until(() => {
    const read = spawnSync("xclip", [
      "-selection",
      "clipboard",
      "-t",
      "image/png",
      "-o",
    ]);
    return read.status === 0 && read.stdout.length > 24 ? read.stdout : null;
  }, "the clipboard's PNG");
  assert.deepEqual(sizeOf(png), [200, 150]);
});

// The windows the X server shows now, by id.
function shownWindows() {
  const found = spawnSync(
    "xdotool",
    ["search", "--onlyvisible", "--name", ""],
    { encoding: "utf8" },
  );
  return new Set(found.stdout.split("\n").filter(Boolean));
}

test("a saved region is a whole PNG file where the writer chose", async () => {
  const target = join(run.home.root, "saved", "region.png");
  mkdirSync(join(run.home.root, "saved"));
  const before = shownWindows();
  await capture();
  await annotate();
  await finish("Save");
  // The desktop's save chooser, a window of its own: the name typed into it as a path.
  const chooser = await until(
    () => [...shownWindows()].find((id) => !before.has(id)),
    "the save chooser",
  );
  xdotool("windowfocus", "--sync", chooser);
  xdotool("key", "ctrl+a");
  xdotool("type", target);
  xdotool("key", "Return");
  const bytes = await until(
    () => (existsSync(target) ? readFileSync(target) : null),
    "the saved file",
  );
  assert.deepEqual(sizeOf(bytes), [200, 150]);
  assert.equal(
    bytes.subarray(bytes.length - 8, bytes.length - 4).toString("latin1"),
    "IEND",
  );
  assert.deepEqual(readdirSync(join(run.home.root, "saved")), ["region.png"]);
});

test("the overlay in a right-to-left language", async () => {
  await run.configure({ language: "ar" });
  await capture();
  xdotool(
    "mousemove",
    "100",
    "100",
    "mousedown",
    "1",
    "mousemove",
    "300",
    "250",
    "mouseup",
    "1",
  );
  await overlay(0);
  assert.equal(await run.script("return document.documentElement.dir"), "rtl");
  screen("screenshot-annotated-ar");
  xdotool("key", "Escape");
  await run.driver.switchTo().window(main);
  await until(() => overlaysShown() === 0, "the overlays hidden");
  await run.configure({ language: "en" });
  assert.ok(readdirSync(OUTPUT).includes("screenshot-annotated-ar.png"));
});
