// The front end's speed in the real application, printed as a table (core/bench/frontend.sh
// runs it; it is no test): typing latency from the key event to the DOM updated on 1 MiB in
// each view, and opening 10 MiB to its first paint beside the bare transfer of its chunks.
import { Key } from "selenium-webdriver";
import { launchAgain } from "./harness.js";
import { APP, Session } from "./app.js";

const KEYS = Number(process.env.KEYS ?? 200);

// `bytes` of Markdown paragraphs, one line of words each.
function document(bytes) {
  const line = "A line of a long document, with some *emphasis* and a `code span` in it.\n\n";
  return line.repeat(Math.ceil(bytes / line.length)).slice(0, bytes);
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Milliseconds from each key event to the first change of the view's DOM after it.
async function typingLatency(session, view) {
  await session.mode(view);
  const target = await session.editable(view);
  await target.click();
  await target.sendKeys(Key.chord(Key.CONTROL, Key.HOME));
  await session.script(
    `const target = document.querySelector(arguments[0]);
     window.latencies = [];
     let pressed = null;
     document.addEventListener("keydown", () => { pressed = performance.now(); }, true);
     new MutationObserver(() => {
       if (pressed === null) return;
       window.latencies.push(performance.now() - pressed);
       pressed = null;
     }).observe(target, { subtree: true, childList: true, characterData: true });`,
    view === "source" ? ".kb-source .cm-content" : ".kb-writing .ProseMirror",
  );
  for (let i = 0; i < KEYS; i++) await session.driver.actions().sendKeys("x").perform();
  return session.script("return window.latencies");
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
    await new Promise((resolve) => setTimeout(resolve, 20));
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
  await session.open(session.file("one-mib.md", document(1 << 20)));
  for (const view of ["source", "writing"]) {
    const latencies = await typingLatency(session, view);
    rows.push([`typing on 1 MiB, ${view} view: p50`, percentile(latencies, 50), "ms"]);
    rows.push([`typing on 1 MiB, ${view} view: p99 (goal < 16)`, percentile(latencies, 99), "ms"]);
  }
  const opened = await opening(session, session.file("ten-mib.md", document(10 << 20)));
  rows.push(["opening 10 MiB to first paint", opened.firstPaint, "ms"]);
  rows.push(["its chunks transferred bare", opened.transfer, "ms"]);
  for (const [name, value, unit] of rows) {
    console.log(`${name.padEnd(48)} ${typeof value === "number" ? value.toFixed(1) : value} ${unit}`);
  }
} finally {
  await session.end();
}
