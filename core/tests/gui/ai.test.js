// The AI assistant in the real application, against a small chat endpoint on 127.0.0.1
// that streams its answer in the OpenAI event form: set up in the settings dialog, an
// action run on a selection, the answer watched as it streams, put into the text, and
// undone; the answer marked as the assistant's in both views while the highlight is on; a
// job stopped halfway; an answer to read shown in its dialog. Screenshots of the settings
// page, the bar and the marked answer, in English and Arabic, go to the output folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { Key, By } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

// A chat endpoint: each answer is a list of pieces; the stream stops before the piece
// after `hold` until the test lets it go on.
function endpoint() {
  const received = [];
  let answer = [];
  let hold = -1;
  let goOn = () => undefined;
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (piece) => (body += piece));
    request.on("end", async () => {
      received.push({ method: request.method, url: request.url, body: JSON.parse(body) });
      response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
      const pieces = answer;
      for (const [index, content] of pieces.entries()) {
        const last = index === pieces.length - 1;
        response.write(`data: ${JSON.stringify({ choices: [{ index: 0, delta: { content }, finish_reason: last ? "stop" : null }] })}\n\n`);
        if (index === hold) await new Promise((go) => (goOn = go));
      }
      response.end("data: [DONE]\n\n");
    });
  });
  return {
    received,
    answer(pieces, holdAfter = -1) {
      answer = pieces;
      hold = holdAfter;
    },
    goOn: () => goOn(),
    listen: () => new Promise((ready) => server.listen(0, "127.0.0.1", () => ready(server.address().port))),
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

// Chooses `value` in the select `css` as a writer's pick does: the control's change event.
async function choose(session, css, value) {
  await session.script(
    "const s = document.querySelector(arguments[0]); s.value = arguments[1]; s.dispatchEvent(new Event('change', { bubbles: true }));",
    css,
    value,
  );
}

// Types `text` into the field `css` and leaves it, until `stored` says the core has it: a
// field drawn afresh by the answer to the change before may lose what was typed into it.
async function typeInto(session, css, text, stored) {
  await until(async () => {
    const [field] = await session.driver.findElements(By.css(css));
    if (!field) return false;
    // Emptied without a change event: an empty address is refused, and the refusal would
    // draw the field afresh while it is typed into.
    await session.script("document.querySelector(arguments[0]).value = ''", css);
    await field.sendKeys(text, Key.TAB);
    return until(stored, `${css} stored`, 20).catch(() => false);
  }, css, 10);
}

// Selects `length` characters from `column` of line `line` (counted from 0) in the source view.
async function selectInSource(session, line, column, length) {
  await (await session.editable("source")).click();
  const keys = session.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.HOME).keyUp(Key.CONTROL);
  for (let i = 0; i < line; i++) keys.sendKeys(Key.ARROW_DOWN);
  keys.sendKeys(Key.HOME);
  for (let i = 0; i < column; i++) keys.sendKeys(Key.ARROW_RIGHT);
  keys.keyDown(Key.SHIFT);
  for (let i = 0; i < length; i++) keys.sendKeys(Key.ARROW_RIGHT);
  await keys.keyUp(Key.SHIFT).perform();
}

const openAiBar = (session) => session.driver.actions().keyDown(Key.CONTROL).sendKeys("j").keyUp(Key.CONTROL).perform();
// Opens the bar on "cat sat", takes its picture as `name` and closes it again.
async function pictureBar(session, name) {
  await selectInSource(session, 2, 4, 7);
  await openAiBar(session);
  await until(async () => (await session.texts(".kb-ai-action")).length === 4, "the bar's actions");
  await session.screenshot(name);
  assert.deepEqual(await session.violations(), []);
  await session.press(".kb-ai-close");
}

const aiSettings = async (session) => (await session.call("request", { request: { type: "aiSettings" } })).ok;

// The text each view marks as the assistant's, its marks' pieces joined.
const marked = async (session) => ({
  source: (await session.texts(".kb-source .kb-authored")).join(""),
  writing: (await session.texts(".kb-writing .kb-authored")).join(""),
});

// Turns the highlight of the assistant's text on or off in the settings dialog.
async function highlight(session, on) {
  await session.press(".kb-actions > button:last-child");
  await session.press("#kb-panel-tab-ai");
  await session.press("#kb-ai-authorship");
  await until(async () => (await aiSettings(session)).showAuthorship === on, `the highlight ${on ? "on" : "off"}`);
  await session.press(".kb-settings-head button");
}

test("an action streams its answer into the selection, which undo takes back", async () => {
  const server = endpoint();
  const port = await server.listen();
  const session = await Session.start();
  try {
    await session.configure({ autosave: false });
    const text = "# Story\n\nThe cat sat on the mat.";
    await session.openNew("story.md", text, "source");

    // Switched off, the assistant's button opens its bar with the way to its settings
    // beside the message.
    await selectInSource(session, 2, 4, 7);
    await session.press(".kb-ai-button");
    await until(async () => (await session.texts(".kb-ai-off")).length === 1, "the switched-off message");
    await session.screenshot("ai-off-en");
    await session.press(".kb-ai-settings-link");
    await until(async () => (await session.script("return document.querySelector('#kb-panel-tab-ai')?.ariaSelected")) === "true", "the assistant's settings");
    await session.press("#kb-ai-enabled");
    await until(async () => (await aiSettings(session)).enabled, "the assistant switched on");
    await choose(session, "#kb-ai-provider", "custom");
    await until(async () => (await aiSettings(session)).provider === "custom", "the custom provider");
    await typeInto(session, "#kb-ai-base-url", `http://127.0.0.1:${port}/v1`, async () => (await aiSettings(session)).customBaseUrl !== "");
    await typeInto(session, "#kb-ai-model", "local-model", async () => (await aiSettings(session)).model === "local-model");
    await session.screenshot("ai-settings-en");
    assert.deepEqual(await session.violations(), []);
    await session.press(".kb-settings-head button");
    await pictureBar(session, "ai-bar-en");

    await session.configure({ language: "ar" });
    await until(async () => (await session.script("return document.documentElement.dir")) === "rtl", "the Arabic texts");
    await session.press(".kb-actions > button:last-child");
    await session.press("#kb-panel-tab-ai");
    await until(async () => (await session.driver.findElements(By.css("#kb-ai-base-url"))).length > 0, "the Arabic settings page");
    await session.screenshot("ai-settings-ar");
    await session.press(".kb-settings-head button");
    await pictureBar(session, "ai-bar-ar");
    await session.configure({ language: "en" });
    await until(async () => (await session.script("return document.documentElement.dir")) !== "rtl", "the English texts");

    server.answer(["dog", " slept"], 0);
    await selectInSource(session, 2, 4, 7);
    await openAiBar(session);
    await session.press(".kb-ai-bar [data-action=rewrite]");
    await until(async () => (await session.texts(".kb-ai-answer"))[0] === "dog", "the answer's first piece");
    server.goOn();
    await session.untilSource("# Story\n\nThe dog slept on the mat.");
    await until(async () => (await session.driver.findElements(By.css(".kb-ai-bar"))).length === 0, "the bar gone");

    // Both views mark the answer, here and in Arabic, until the highlight is switched off.
    await session.mode("split");
    await until(async () => {
      const { source, writing } = await marked(session);
      return source === "dog slept" && writing === "dog slept";
    }, "the answer marked in both views");
    await session.screenshot("ai-marks-en");
    await session.configure({ language: "ar" });
    await until(async () => (await session.script("return document.documentElement.dir")) === "rtl", "the Arabic texts");
    await session.screenshot("ai-marks-ar");
    const { theme } = (await session.call("request", { request: { type: "settings" } })).ok;
    await session.configure({ language: "en", theme: "night" });
    await until(async () => (await session.script("return document.documentElement.dir")) !== "rtl", "the English texts");
    await until(async () => (await session.script("return document.documentElement.dataset.theme")) === "night", "the dark theme");
    await session.screenshot("ai-marks-night");
    await session.configure({ theme });
    await highlight(session, false);
    await until(async () => {
      const { source, writing } = await marked(session);
      return source === "" && writing === "";
    }, "the marks gone");
    await highlight(session, true);
    await until(async () => (await marked(session)).source === "dog slept", "the marks back");
    await session.mode("source");

    const [asked] = server.received;
    assert.equal(asked.url, "/v1/chat/completions");
    assert.equal(asked.body.model, "local-model");
    assert.equal(asked.body.stream, true);
    assert.match(asked.body.messages[1].content, /\n---\ncat sat$/);

    // The answer is one step of the undo history.
    await (await session.editable("source")).click();
    await session.driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
    await session.untilSource(text);
    await until(async () => (await marked(session)).source === "", "the marks gone with the answer");

    // Stopped halfway, the bar keeps what was written and says so.
    server.answer(["A cat, sitting", " on a mat."], 0);
    await selectInSource(session, 2, 4, 7);
    await openAiBar(session);
    await session.press(".kb-ai-bar [data-action=polish]");
    await until(async () => (await session.texts(".kb-ai-answer"))[0] === "A cat, sitting", "the polished text's first piece");
    await session.press(".kb-ai-progress button");
    await until(async () => (await session.texts(".kb-ai-status"))[0] === "Stopped.", "the stopped job");
    assert.deepEqual(await session.texts(".kb-ai-answer"), ["A cat, sitting"]);
    server.goOn();
    await session.press(".kb-ai-close");

    // The writer's own question is answered in a dialog, and the text stays as it is.
    server.answer(["A cat", " is sitting."]);
    await selectInSource(session, 2, 4, 7);
    await openAiBar(session);
    const field = await until(async () => (await session.driver.findElements(By.css(".kb-ai-bar input")))[0], "the instruction field");
    await field.sendKeys("Who sits here?", Key.ENTER);
    await until(async () => (await session.texts(".kb-ai-dialog .kb-ai-answer"))[0] === "A cat is sitting.", "the answer's dialog");
    assert.equal(server.received.at(-1).body.messages[1].content, "Who sits here?\n\n---\ncat sat");
    await session.press(".kb-ai-dialog .kb-dialog-choices button:last-child");
    await until(async () => (await session.driver.findElements(By.css(".kb-ai-bar"))).length === 0, "the bar gone");
    await session.untilSource(text);
  } finally {
    await session.end();
    await server.close();
  }
});
