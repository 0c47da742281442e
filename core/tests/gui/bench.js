// The front end's speed in the real application, printed as a table (core/bench/frontend.sh
// runs it; it is no test): typing latency from the key event to the DOM updated on 1 MiB in
// each view, in the middle of the text and at its end, beside the same typing in a plain
// editable element (the floor); a paragraph of 200 words typed with Markdown formatting in
// the writing view, beside the same words typed bare; opening 10 MiB to its first paint
// beside the bare transfer of its chunks; showing 1, 10 and 32 MiB in the writing view, to
// its first screen and to the whole text in it; and
// the memory of the application and of its page, idle and with both documents open; and the
// typing in the middle again with focus mode and typewriter scrolling on. KEYS
// keys are typed in each of ROUNDS rounds; each figure is the median of the rounds' ones.
import { Key } from "selenium-webdriver";
import { readFileSync } from "node:fs";
import { command, descendants, launchAgain } from "./harness.js";
import { APP, Session } from "./app.js";

const KEYS = Number(process.env.KEYS ?? 200);
const ROUNDS = Number(process.env.ROUNDS ?? 3);
// The budget of one key, key event to DOM updated.
const GOAL_MS = 16;

const EDITABLE = { source: ".kb-source .cm-content", writing: ".kb-writing .ProseMirror" };
// Where each view scrolls, and the blocks of text a caret can be put in.
const SCROLLER = { source: ".kb-source .cm-scroller", writing: ".kb-writing" };
const BLOCK = { source: ".kb-source .cm-line", writing: ".kb-writing .ProseMirror > .kb-chunk > p" };

const LINE = "A line of a long document, with some *emphasis* and a `code span` in it.\n\n";

// `bytes` of Markdown paragraphs, one line of words each.
function document(bytes) {
  return LINE.repeat(Math.ceil(bytes / LINE.length)).slice(0, bytes);
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const median = (values) => percentile(values, 50);

const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puts the caret of `view` at the end of a line in the middle of the text, or at its end.
async function place(session, view, where) {
  const target = await session.editable(view);
  if (where === "end") {
    await target.click();
    await target.sendKeys(Key.chord(Key.CONTROL, Key.END));
    return;
  }
  // The source view draws only the lines in sight: scroll halfway, then take a line it drew.
  const block = await session.script(
    `const scroller = document.querySelector(arguments[0]);
     const blocks = () => [...document.querySelectorAll(arguments[1])].filter((b) => b.textContent !== "");
     scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;
     return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
       const shown = blocks();
       const block = shown[Math.floor(shown.length / 2)];
       block.scrollIntoView({ block: "center" });
       resolve(block);
     })));`,
    SCROLLER[view],
    BLOCK[view],
  );
  await block.click();
  await session.driver.actions().sendKeys(Key.END).perform();
}

// Milliseconds from each key event to the first change of the DOM under `css` after it,
// for the `keys` typed where the caret stands (KEYS of "x" unless told). A key event's time
// stamp is when the window got it, so the time it waited for the page to be free counts
// too; a view updates its DOM in the same task as its own observers see the typed
// character, before this observer.
async function keyLatencies(session, css, keys = Array.from({ length: KEYS }, () => "x")) {
  await session.script(
    `const target = document.querySelector(arguments[0]);
     window.latencies = [];
     let pressed = null;
     const keydown = (event) => {
       const now = performance.now();
       pressed = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
     };
     document.addEventListener("keydown", keydown, true);
     const observer = new MutationObserver(() => {
       if (pressed === null) return;
       window.latencies.push(performance.now() - pressed);
       pressed = null;
     });
     observer.observe(target, { subtree: true, childList: true, characterData: true });
     window.stopLatencies = () => {
       document.removeEventListener("keydown", keydown, true);
       observer.disconnect();
     };`,
    css,
  );
  for (const key of keys) await session.driver.actions().sendKeys(key).perform();
  return session.script("window.stopLatencies(); return window.latencies");
}

// A paragraph of 200 words with Markdown in it, which the writing view's input rules turn
// into bold, italic, code, struck and highlighted words and links as it is typed; and the
// same words bare.
function paragraph() {
  const words = "the writer types a long paragraph of plain words with some formatting in between them".split(" ");
  const marked = [];
  const plain = [];
  for (let i = 0; i < 200; i++) {
    const word = words[i % words.length];
    plain.push(word);
    if (i % 23 === 22) marked.push(`[${word}](https://example.org)`);
    else if (i % 19 === 18) marked.push(`==${word}==`);
    else if (i % 17 === 16) marked.push(`~~${word}~~`);
    else if (i % 13 === 12) marked.push(`\`${word}\``);
    else if (i % 7 === 6) marked.push(`*${word}*`);
    else if (i % 5 === 4) marked.push(`**${word}**`);
    else marked.push(word);
  }
  return { marked: `${marked.join(" ")}.`, plain: `${plain.join(" ")}.` };
}

// The keys of `text` typed in a new paragraph at the end of the writing view's document.
async function paragraphLatency(session, text) {
  await place(session, "writing", "end");
  await session.driver.actions().sendKeys(Key.ENTER, Key.ENTER).perform();
  await settle(300);
  return keyLatencies(session, EDITABLE.writing, [...text]);
}

async function typingLatency(session, view, where) {
  await place(session, view, where);
  await settle(300);
  return keyLatencies(session, EDITABLE[view]);
}

// The floor: the same keys typed into a plain editable element of 200 short paragraphs laid
// over the page, the caret at the end of the middle one. What the engine, the window and the
// driver cost a key with no editor at all.
async function floorLatency(session) {
  await session.script(
    `const floor = document.createElement("div");
     floor.id = "kb-bench-floor";
     floor.contentEditable = "true";
     floor.style.cssText = "position:fixed;inset:0;overflow:auto;z-index:1000;background:white;white-space:pre-wrap";
     for (let i = 0; i < 200; i++) floor.append(Object.assign(document.createElement("p"), { textContent: arguments[0] }));
     document.body.append(floor);
     const middle = floor.children[100];
     middle.scrollIntoView({ block: "center" });
     floor.focus();
     getSelection().collapse(middle.firstChild, middle.firstChild.length);`,
    LINE.trim(),
  );
  await settle(300);
  const latencies = await keyLatencies(session, "#kb-bench-floor");
  await session.script(`document.getElementById("kb-bench-floor").remove()`);
  return latencies;
}

// Milliseconds from the click on the writing view's mode button to the first paint of its
// text, and to the view holding the whole text, for the document open in the source view.
async function showWriting(session) {
  await session.mode("source");
  await session.script(
    `window.firstPaint = null;
     window.wholeShown = null;
     const button = document.querySelectorAll(".kb-modes button")[0];
     button.addEventListener("click", () => {
       window.asked = performance.now();
       new MutationObserver((_, observer) => {
         if (!document.querySelector(".kb-writing .ProseMirror p")) return;
         observer.disconnect();
         requestAnimationFrame(() => { window.firstPaint = performance.now(); });
       }).observe(document.body, { subtree: true, childList: true });
       new MutationObserver((_, observer) => {
         const place = document.querySelector(".kb-writing");
         if (!place?.querySelector(".ProseMirror") || place.hasAttribute("aria-busy")) return;
         observer.disconnect();
         requestAnimationFrame(() => { window.wholeShown = performance.now(); });
       }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["aria-busy"] });
     }, { once: true, capture: true });`,
  );
  // Pressed rather than waited for as a test would: a long text takes a while.
  await session.press(".kb-modes button:nth-of-type(1)");
  let shown = null;
  while (shown === null) {
    await settle(20);
    shown = await session.script(
      "return window.wholeShown === null ? null : { first: window.firstPaint - window.asked, whole: window.wholeShown - window.asked }",
    );
  }
  return shown;
}

// The resident memory, in MiB, of the application and of the web process of its page.
function memory(session) {
  const resident = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
  const page = descendants(session.run.app).find((pid) => command(pid).startsWith("WebKitWebProces"));
  return { app: resident(session.run.app), page: page === undefined ? NaN : resident(page) };
}

// Milliseconds from handing the file to the window to the first paint of its text, and
// those of asking the core for all its chunks by hand once it is open.
async function opening(session, path) {
  await session.script(
    `window.firstPaint = null;
     const painted = () => document.querySelector(".kb-preview, .kb-source .cm-line, .kb-writing .ProseMirror p");
     new MutationObserver((_, observer) => {
       if (!painted()) return;
       observer.disconnect();
       requestAnimationFrame(() => { window.firstPaint = performance.timeOrigin + performance.now(); });
     }).observe(document.body, { subtree: true, childList: true });`,
  );
  const start = Date.now();
  const handed = launchAgain([path], session.home.env, APP);
  if (handed.status !== 0) throw new Error(`the second launch failed: ${handed.stderr}`);
  let painted = null;
  while (painted === null) {
    await settle(20);
    painted = await session.script("return window.firstPaint");
  }
  const transfer = await session.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const call = async (request) => {
       const reply = await window.webkit.messageHandlers.kimbet.postMessage({ cmd: "request", args: { request } });
       if ("err" in reply) throw new Error(JSON.stringify(reply.err));
       return reply.ok;
     };
     (async () => {
       const info = await call({ type: "open", path: arguments[0] });
       const started = performance.now();
       let at = 0, total = 1;
       while (at < total) {
         const chunk = await call({ type: "chunk", id: info.id, from: at, length: 262144 });
         at = chunk.to;
         total = chunk.total;
       }
       return performance.now() - started;
     })().then(done, (error) => done(String(error)));`,
    path,
  );
  return { firstPaint: painted - start, transfer };
}

const session = await Session.start();
try {
  const rows = [];
  // The p99 of each round of `measure`, and their median.
  const rounds = async (name, measure) => {
    const p50 = [];
    const p99 = [];
    for (let round = 0; round < ROUNDS; round++) {
      const latencies = await measure();
      p50.push(percentile(latencies, 50));
      p99.push(percentile(latencies, 99));
    }
    console.error(`${name}: p50 ${p50.map((v) => v.toFixed(1)).join(" ")}, p99 ${p99.map((v) => v.toFixed(1)).join(" ")}`);
    return { p50: median(p50), p99: median(p99) };
  };
  await settle(1000);
  const idle = memory(session);
  rows.push(["memory of an idle window: the application", idle.app, "MiB", ""]);
  rows.push(["memory of an idle window: its page", idle.page, "MiB", ""]);
  await session.open(session.file("one-mib.md", document(1 << 20)));
  const floor = await rounds("typing, the floor", () => floorLatency(session));
  rows.push(["typing, a plain editable element (the floor): p50", floor.p50, "ms", ""]);
  rows.push(["typing, a plain editable element (the floor): p99", floor.p99, "ms", ""]);
  const middle = {};
  for (const view of ["source", "writing"]) {
    await session.mode(view);
    for (const where of ["middle", "end"]) {
      const name = `typing on 1 MiB, ${view} view, ${where}`;
      const { p50, p99 } = await rounds(name, () => typingLatency(session, view, where));
      if (where === "middle") middle[view] = p50;
      rows.push([`${name}: p50`, p50, "ms", ""]);
      rows.push([`${name}: p99`, p99, "ms", `(goal < ${GOAL_MS}; ${(p99 / floor.p99).toFixed(2)}x the floor)`]);
    }
  }
  // The same typing with focus mode and typewriter scrolling on, beside it plain.
  await session.configure({ focusParagraph: true, typewriter: true });
  for (const view of ["source", "writing"]) {
    await session.mode(view);
    const name = `typing on 1 MiB, ${view} view, focus and typewriter`;
    const { p50, p99 } = await rounds(name, () => typingLatency(session, view, "middle"));
    rows.push([`${name}: p50`, p50, "ms", `(goal within 1 ms of plain; ${(p50 - middle[view]).toFixed(2)} ms)`]);
    rows.push([`${name}: p99`, p99, "ms", `(goal < ${GOAL_MS})`]);
  }
  await session.configure({ focusParagraph: false, typewriter: false });
  // Typing with formatting beside the same words typed bare, both in the writing view.
  const { marked, plain } = paragraph();
  const bare = await rounds("typing 200 words, writing view", () => paragraphLatency(session, plain));
  const formatted = await rounds("typing 200 words with formatting, writing view", () => paragraphLatency(session, marked));
  const name = "typing 200 words on 1 MiB, writing view";
  rows.push([`${name}, plain: p50`, bare.p50, "ms", ""]);
  rows.push([`${name}, plain: p99`, bare.p99, "ms", ""]);
  rows.push([`${name}, formatting: p50`, formatted.p50, "ms", `(goal within 1 ms of plain; ${(formatted.p50 - bare.p50).toFixed(2)} ms)`]);
  rows.push([`${name}, formatting: p99`, formatted.p99, "ms", `(${(formatted.p99 - bare.p99).toFixed(2)} ms beside plain)`]);
  // A long text in the writing view: its first screen at once, the rest built behind it.
  const showing = async (mib) => {
    const shown = await showWriting(session);
    rows.push([`showing ${mib} MiB in the writing view: first screen`, shown.first, "ms", `(goal < 500; ${shown.first < 500 ? "met" : "missed"})`]);
    rows.push([`showing ${mib} MiB in the writing view: whole text`, shown.whole, "ms", ""]);
  };
  await showing(1);
  // A new tab opens in the view the settings name.
  await session.configure({ mode: "source" });
  const opened = await opening(session, session.file("ten-mib.md", document(10 << 20)));
  rows.push(["opening 10 MiB to first paint, source view", opened.firstPaint, "ms", ""]);
  rows.push(["its chunks transferred bare", opened.transfer, "ms", `(${(opened.firstPaint / opened.transfer).toFixed(2)}x)`]);
  await showing(10);
  const open = memory(session);
  rows.push(["memory with 1 MiB and 10 MiB open: the application", open.app, "MiB", ""]);
  rows.push(["memory with 1 MiB and 10 MiB open: its page", open.page, "MiB", ""]);
  await session.open(session.file("thirty-two-mib.md", document(32 << 20)));
  await showing(32);
  console.log(`${KEYS} keys a round, the median of ${ROUNDS} rounds`);
  for (const [name, value, unit, goal] of rows) {
    const shown = typeof value === "number" ? value.toFixed(1) : value;
    console.log(`${name.padEnd(52)} ${`${shown} ${unit}`.padStart(10)} ${goal}`);
  }
} finally {
  await session.end();
}
