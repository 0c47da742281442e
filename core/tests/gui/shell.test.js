// The desktop shell end to end: the page's bridge, its security policy, the app's own
// scheme, the permission table, opened files and the quit, each through a real window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { alive, children, command, homes, launch, launchAgain, picture, until } from "./harness.js";

const OUTPUT = process.env.KIMBET_GUI_OUTPUT ?? ".";

// The ids of the window sessions stored in the data folder of `home`.
function sessions(home) {
  const database = join(home.env.XDG_DATA_HOME, "app.kimbet.desktop", "kimbet.sqlite3");
  const rows = spawnSync("sqlite3", [database, "SELECT id FROM window_sessions ORDER BY id"]);
  return rows.stdout.toString().trim().split("\n").filter(Boolean);
}

let folders;
let app;

before(async () => {
  folders = homes();
  writeFileSync(join(folders.root, "first.md"), "# first\n");
  app = await launch({ args: [join(folders.root, "first.md")], env: folders.env });
  await until(
    async () => (await app.driver.executeScript("return document.readyState")) === "complete",
    "the page",
  );
});

after(async () => {
  await app?.stop();
  folders?.remove();
});

test("the page is the app's own placeholder in the window main", async () => {
  assert.equal(await app.driver.getTitle(), "Kimbet");
  assert.equal(await app.driver.executeScript("return window.__KIMBET__.label"), "main");
  // The page's "ready" request came back with the start-up time.
  await until(
    async () => /^\d+ ms$/.test(await app.driver.executeScript("return document.getElementById('ready').textContent")),
    "the ready reply",
  );
  const shot = await picture(app.driver);
  writeFileSync(join(OUTPUT, "placeholder.png"), Buffer.from(shot, "base64"));
});

test("the bridge answers calls and refuses what is no call", async () => {
  const cases = [
    [{ cmd: "plugin:app|name" }, { ok: "Kimbet" }],
    [{ cmd: "nope" }, { err: "Command nope not found" }],
    [
      { cmd: "request", args: { request: { type: "nope" } } },
      null, // an error from the request decoder, checked below by its shape
    ],
  ];
  for (const [message, expected] of cases) {
    const answer = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.kimbet.postMessage(arguments[0]).then(done, (e) => done({ thrown: String(e) }));`,
      message,
    );
    if (expected) assert.deepEqual(answer, expected, JSON.stringify(message));
    else assert.ok("err" in answer, JSON.stringify(answer));
  }
  const raw = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.webkit.messageHandlers.kimbet.postMessage({ cmd: "request", body: new Uint8Array([137, 80, 78, 71]) }).then(done);`,
  );
  assert.deepEqual(raw, {
    err: "invalid args `request` for command `request`: command request expected a value for key request but the IPC call used a bytes payload",
  });
  const shapes = [
    ["42", 'invalid message: expected an object with the text member "cmd"'],
    ["({ cmd: 7 })", 'invalid message: expected an object with the text member "cmd"'],
    ['({ cmd: "request", args: [1] })', 'invalid message: "args" must be an object'],
    ['({ cmd: "request", body: "bytes" })', 'invalid message: "body" must be a typed array'],
  ];
  for (const [message, refusal] of shapes) {
    const answer = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.kimbet.postMessage(${message}).then(done);`,
    );
    assert.deepEqual(answer, { err: refusal }, message);
  }
});

test("the policy refuses inline script and fetching", async () => {
  const outcome = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const script = document.createElement("script");
    script.textContent = "window.inlineRan = true";
    document.head.append(script);
    const fetched = async (url) => { try { await fetch(url); return "fetched"; } catch { return "refused"; } };
    Promise.all([fetched("https://example.com/"), fetched("kimbet://localhost/index.html")])
      .then(([remote, own]) => done({ inline: window.inlineRan === true, remote, own }));`);
  assert.deepEqual(outcome, { inline: false, remote: "refused", own: "refused" });
});

test("the permission table holds both ways", async () => {
  const cases = [
    ["plugin:window|title", {}, { ok: "Kimbet" }],
    ["plugin:process|exit", {}, { err: "Command plugin:process|exit not allowed by ACL" }],
    [
      "plugin:clipboard-manager|read_image",
      {},
      { err: "Command plugin:clipboard-manager|read_image not allowed by ACL" },
    ],
    ["plugin:tray|new", {}, { err: "unsupported" }],
  ];
  for (const [cmd, args, expected] of cases) {
    assert.deepEqual(await app.call(cmd, args), expected, cmd);
  }
});

test("a file argument and a second launch reach openedFiles", async () => {
  const opened = () =>
    app.driver.executeScript(
      "return [...document.querySelectorAll('#opened li')].map((item) => item.textContent)",
    );
  await until(async () => (await opened()).includes(join(folders.root, "first.md")), "first.md");
  const second = join(folders.root, "second file.md");
  writeFileSync(second, "# second\n");
  const again = launchAgain([second], folders.env);
  assert.equal(again.status, 0, String(again.stderr));
  await until(async () => (await opened()).includes(second), "the second launch's file");
});

test("a channel's messages reach the page that made it, in order, and no later page", async () => {
  const listen = () =>
    app.driver.executeScript(`
      window.heard = [];
      window.addEventListener("kimbet-channel", (e) => window.heard.push(e.detail));`);
  const probe = (messages) =>
    app.call("probe_channel", { channel: { __CHANNEL__: 7 }, messages });
  const heard = () => app.driver.executeScript("return window.heard");
  await listen();
  const messages = ['{"type":"batch","hits":[]}', "line\u2028end \"quoted\" \\", "ü", ""];
  assert.deepEqual(await probe(messages), { ok: [true, true, true, true] });
  await until(async () => (await heard()).length === messages.length, "the messages");
  assert.deepEqual(await heard(), messages.map((message) => ({ id: 7, message })));

  // The page that takes the window's next load makes channels with the same ids.
  await app.driver.navigate().refresh();
  await until(
    async () => (await app.driver.executeScript("return document.readyState")) === "complete",
    "the new page",
  );
  await listen();
  assert.deepEqual(await probe(["late"]), { ok: [false] });
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(await heard(), []);
});

test("unknown paths serve the page", async () => {
  await app.driver.get("kimbet://localhost/no/such/page/");
  assert.equal(await app.driver.getTitle(), "Kimbet");
  assert.equal(await app.driver.executeScript("return document.getElementById('label') !== null"), true);
});

test("navigation away from the app is refused", async () => {
  await app.driver.executeScript("window.location.href = 'https://example.com/'");
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.match(await app.driver.getCurrentUrl(), /^kimbet:\/\/localhost\//);
});

test("a quit ends after the web processes were killed", async () => {
  for (const pid of children(app.app)) {
    if (command(pid).startsWith("WebKitWebProces")) process.kill(pid, "SIGKILL");
  }
  process.kill(app.app, "SIGTERM");
  await until(() => !alive(app.app), "the application to end");
});

// Runs once the first application has ended: a second one would hand its start to it.
test("SIGTERM with two windows keeps both sessions", async () => {
  const second = homes();
  const run = await launch({ env: second.env });
  try {
    await until(
      async () => (await run.driver.executeScript("return document.readyState")) === "complete",
      "the page",
    );
    const made = await run.call("new_window", {});
    assert.match(made.ok, /^window-[0-9a-f-]{36}$/);
    await until(() => sessions(second).length === 2, "both windows' sessions");
    process.kill(run.app, "SIGTERM");
    await until(() => !alive(run.app), "the application to end");
    assert.deepEqual(sessions(second), ["main", made.ok].sort());
  } finally {
    await run.stop();
    second.remove();
  }
});
