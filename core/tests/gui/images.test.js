// Pictures in the real application: a picture on the system clipboard pasted into the
// writing view and into the source view, shown in both; the image dialog renaming one; and
// the untitled document's first save into a new folder, its pictures carried there (files
// on disk checked); a dropped GIF copied from the dialog as a PNG. Screenshots in English
// and Arabic go to the output folder. A picture chosen for Insert Picture… in the desktop's
// own chooser goes in at the caret.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

let run;

// The CRC of a PNG chunk (the polynomial every PNG reader checks).
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

// An RGB PNG of `width` × `height`: bands of colour that a screenshot shows plainly.
function png(width, height, colours) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set(colours[Math.floor((x * colours.length) / width)], 1 + x * 3);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(Buffer.concat(rows))), chunk("IEND", Buffer.alloc(0))]);
}

// The width and height a PNG file's header gives.
const sizeOf = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

// Puts `bytes`, a PNG file, on the system clipboard as a picture, as the image dialog's copy does.
async function putOnClipboard(bytes) {
  const reply = await run.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.kimbet.postMessage({ cmd: "clipboard_write_png", body: new Uint8Array(arguments[0]) })
       .then(done, (e) => done({ thrown: String(e) }));`,
    [...bytes],
  );
  assert.deepEqual(reply, { ok: null });
}

async function paste(view) {
  await (await run.editable(view)).click();
  await run.script(
    `window.__pastes = [];
     document.addEventListener("paste", (event) => window.__pastes.push({
       target: event.target?.className ?? String(event.target),
       types: [...(event.clipboardData?.types ?? [])],
       files: event.clipboardData?.files.length ?? null,
     }), { capture: true, once: true });`,
  );
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).sendKeys("v").keyUp(Key.CONTROL).perform();
}

// Waits for what a paste should bring; when it never comes, says what the paste carried
// and what the window told the writer meanwhile.
async function untilPasted(check, what) {
  try {
    return await until(check, what);
  } catch (error) {
    const pastes = await run.script("return window.__pastes ?? null");
    throw new Error(`${error.message}; pastes ${JSON.stringify(pastes)}; notices ${JSON.stringify(await run.notices())}`);
  }
}

// The links of the pictures the source view holds, as written.
async function links() {
  await run.mode("source");
  const text = await run.script("return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent).join('\\n')");
  return [...text.matchAll(/!\[[^\]]*\]\(([^)]*)\)/g)].map((match) => match[1]);
}

// The pictures the writing view shows: each drawn image's width, once it is loaded.
const drawn = () =>
  run.script("return [...document.querySelectorAll('.kb-writing .kb-image img')].map((img) => img.complete && img.src.startsWith('data:image/') ? img.naturalWidth : 0)");

// Answers the next save panel with `path`, as a writer choosing it there would: the
// desktop's chooser is a window of its own, out of the driver's reach.
const choosePath = (path) =>
  run.script(
    `const handler = window.webkit.messageHandlers.kimbet;
     const send = handler.postMessage.bind(handler);
     handler.postMessage = (message) => {
       if (message.cmd !== "plugin:dialog|save") return send(message);
       delete handler.postMessage;
       return Promise.resolve({ ok: arguments[0] });
     };`,
    path,
  );

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys("n").keyUp(Key.CONTROL).perform();
  await run.mode("writing");
});

after(async () => {
  await run?.end();
});

test("a picture on the clipboard pasted into the writing view is shown there and linked", async () => {
  await (await run.editable("writing")).sendKeys("A sunrise: ");
  await putOnClipboard(png(240, 120, [[250, 180, 40], [230, 90, 60], [60, 90, 200]]));
  await paste("writing");
  await untilPasted(async () => (await drawn()).join() === "240", "the pasted picture");
  await run.screenshot("images-writing-en");
  assert.match((await links())[0] ?? "", /^assets\/[^/]+\.png$/);
});

test("a picture pasted into the source view goes in at the caret and shows in the writing view", async () => {
  await run.typeAtEnd("source", "\n\nThe sea: ");
  await putOnClipboard(png(160, 80, [[30, 120, 200], [20, 180, 170]]));
  await paste("source");
  await untilPasted(async () => (await links()).length === 2, "the second link");
  const text = await run.script("return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent).join('\\n')");
  // Each is named by the interface's word for a picture, its alternative text too.
  assert.match(text, /^A sunrise: !\[Picture\]\(assets\/Picture\.png\)\n\nThe sea: !\[Picture\]\(assets\/Picture-[^)]+\.png\)$/);
  await run.mode("writing");
  await until(async () => (await drawn()).join() === "240,160", "both pictures");
});

test("the image dialog stores a picture again under a new name and links the image to it", async () => {
  const [, sea] = await links();
  await run.mode("writing");
  const images = await until(async () => {
    const found = await run.driver.findElements(By.css(".kb-writing .kb-image"));
    return found.length === 2 ? found : null;
  }, "the images");
  await run.driver.actions().doubleClick(images[1]).perform();
  const field = await until(async () => (await run.driver.findElements(By.css(".kb-image-dialog input")))[0], "the image dialog");
  await until(() => run.script("return document.querySelector('.kb-image-dialog img')?.naturalWidth === 160"), "the dialog's picture");
  await run.screenshot("images-dialog-en");
  assert.deepEqual(await run.violations(), []);
  await run.script("arguments[0].select()", field);
  await field.sendKeys("the sea", Key.ENTER);
  // Asked of the page itself: the driver's own search can fail on a node removed mid-search.
  await until(() => run.script("return document.querySelector('.kb-image-dialog') === null"), "the dialog closed");
  assert.deepEqual((await links())[1], "<assets/the sea.png>");
  assert.notEqual(sea, "<assets/the sea.png>");
});

test("a Ctrl+click on an image's markup in the source view opens its dialog, and a new name relinks it", async () => {
  await run.mode("source");
  // The middle of "sea" in the image's destination, as the page lays it out.
  const at = await until(
    () =>
      run.script(`
        const line = [...document.querySelectorAll('.kb-source .cm-line')].find((l) => l.textContent.includes('the sea.png'));
        const walker = line && document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        for (let node = walker?.nextNode(); node; node = walker.nextNode()) {
          const i = node.textContent.indexOf('sea.png');
          if (i < 0) continue;
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 3);
          const box = range.getBoundingClientRect();
          return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
        }
        return null;`),
    "the image's markup",
  );
  const body = await run.driver.findElement(By.css("body"));
  const size = await body.getRect();
  // Moves are measured from the body's middle.
  const move = { origin: body, x: at[0] - Math.round(size.width / 2), y: at[1] - Math.round(size.height / 2) };
  await run.driver.actions().move(move).keyDown(Key.CONTROL).press().release().keyUp(Key.CONTROL).perform();
  const field = await until(async () => (await run.driver.findElements(By.css(".kb-image-dialog input")))[0], "the image dialog");
  await until(() => run.script("return document.querySelector('.kb-image-dialog img')?.naturalWidth === 160"), "the dialog's picture");
  assert.equal(await field.getAttribute("value"), "the sea.png");
  await run.script("arguments[0].select()", field);
  await field.sendKeys("the ocean", Key.ENTER);
  await until(() => run.script("return document.querySelector('.kb-image-dialog') === null"), "the dialog closed");
  assert.equal(await run.script("return document.activeElement?.closest('.kb-source') !== null"), true, "the focus back in the source view");
  await until(async () => (await links())[1] === "<assets/the ocean.png>", "the image linked to the new name");
});

test("the first save into a new folder carries the pictures there", async () => {
  const folder = join(run.home.root, "new folder");
  mkdirSync(folder);
  const path = join(folder, "morning.md");
  await choosePath(path);
  await run.driver.actions().keyDown(Key.CONTROL).sendKeys("s").keyUp(Key.CONTROL).perform();
  await run.untilSaved(true);
  const text = readFileSync(path, "utf8");
  const carried = [...text.matchAll(/!\[[^\]]*\]\(<([^>]*)>\)/g)].map((match) => match[1]);
  assert.equal(carried.length, 2, text);
  const sizes = carried.map((link) => {
    const file = join(folder, decodeURI(link));
    assert.ok(existsSync(file), `${file} for ${link}`);
    return sizeOf(readFileSync(file));
  });
  assert.deepEqual(sizes, [[240, 120], [160, 80]]);
  // Linked from the new folder, the pictures still show.
  await run.mode("writing");
  await until(async () => (await drawn()).join() === "240,160", "the pictures after the save");
});

// A GIF of one white pixel, byte for byte.
const GIF = Buffer.from("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==", "base64");

test("a dropped GIF is stored from its bytes, and the image dialog copies it as a PNG", async () => {
  const folder = join(run.home.root, "new folder");
  await run.mode("writing");
  // A drop from another application that names no path, at the end of the last paragraph.
  await run.script(
    `const data = new DataTransfer();
     data.items.add(new File([new Uint8Array(arguments[0])], "dot.gif", { type: "image/gif" }));
     const paragraph = [...document.querySelectorAll(".kb-writing .ProseMirror p")].pop();
     const box = paragraph.getBoundingClientRect();
     paragraph.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.right - 2, clientY: box.bottom - 4 }));`,
    [...GIF],
  );
  await until(async () => (await drawn()).includes(1), "the dropped picture");
  assert.deepEqual(readFileSync(join(folder, "assets", "dot.gif")), GIF);
  const images = await run.driver.findElements(By.css(".kb-writing .kb-image"));
  const widths = await drawn();
  await run.driver.actions().doubleClick(images[widths.indexOf(1)]).perform();
  await until(() => run.script("return document.querySelector('.kb-image-dialog img')?.naturalWidth === 1"), "the dialog's picture");
  await run.press(".kb-image-dialog .kb-dialog-choices button:nth-child(2)");
  await until(async () => (await run.notices()).some((notice) => notice.text === "Image copied"), "the copy");
  await run.driver.actions().sendKeys(Key.ESCAPE).perform();
  // Pasted back, the copy is a PNG of the same size.
  await run.mode("source");
  await paste("source");
  await untilPasted(async () => (await links()).length === 4, "the pasted copy");
  const pasted = (await links())[3];
  const bytes = readFileSync(join(folder, decodeURI(pasted)));
  assert.deepEqual([bytes.subarray(1, 4).toString("latin1"), ...sizeOf(bytes)], ["PNG", 1, 1]);
});

// The desktop's file chooser is a window of the program's own, out of the driver's reach:
// xdotool finds it by its title and types the path into its location field.
const xdotool = (...args) => spawnSync("xdotool", args, { encoding: "utf8" });
async function chooseInChooser(title, path) {
  const chooser = await until(() => {
    const found = xdotool("search", "--onlyvisible", "--name", `^${title}$`);
    return found.status === 0 ? found.stdout.trim().split("\n")[0] : null;
  }, `the chooser "${title}"`);
  assert.equal(xdotool("windowfocus", "--sync", chooser).status, 0);
  // The chooser opens its location field and completes what is typed a moment after each
  // step; keys sent at once are lost.
  const settle = () => new Promise((go) => setTimeout(go, 300));
  assert.equal(xdotool("key", "--clearmodifiers", "ctrl+l").status, 0);
  await settle();
  assert.equal(xdotool("type", "--clearmodifiers", "--delay", "20", path).status, 0);
  await settle();
  assert.equal(xdotool("key", "--clearmodifiers", "Return").status, 0);
}

test("Insert Picture… stores the picture chosen in the desktop's chooser and links it at the caret", async () => {
  const chosen = join(run.home.root, "meadow.png");
  writeFileSync(chosen, png(120, 60, [[90, 170, 60], [240, 220, 120]]));
  await run.typeAtEnd("source", "\n\nA meadow: ");
  await run.driver.actions().keyDown(Key.CONTROL).keyDown(Key.ALT).sendKeys("i").keyUp(Key.ALT).keyUp(Key.CONTROL).perform();
  await chooseInChooser("Insert Picture…", chosen);
  await until(async () => (await links()).length === 5, "the chosen picture's link");
  const text = await run.script("return [...document.querySelectorAll('.kb-source .cm-line')].map((l) => l.textContent).join('\\n')");
  assert.match(text, /A meadow: !\[meadow\.png\]\(assets\/meadow\.png\)$/);
  assert.deepEqual(readFileSync(join(run.home.root, "new folder", "assets", "meadow.png")), readFileSync(chosen));
  await run.mode("writing");
  await until(async () => (await drawn()).includes(120), "the chosen picture drawn");
});

test("the pictures and the image dialog in Arabic", async () => {
  await run.configure({ language: "ar" });
  await until(async () => (await run.script("return document.documentElement.dir")) === "rtl", "the Arabic page");
  // The driver's screenshot waits for the page to draw again: a blinking caret does.
  await run.mode("writing");
  await (await run.editable("writing")).click();
  await run.screenshot("images-writing-ar");
  const [image] = await run.driver.findElements(By.css(".kb-writing .kb-image"));
  await run.driver.actions().doubleClick(image).perform();
  await until(() => run.script("return document.querySelector('.kb-image-dialog img')?.naturalWidth === 240"), "the image dialog");
  await run.screenshot("images-dialog-ar");
  await run.driver.actions().sendKeys(Key.ESCAPE).perform();
});
