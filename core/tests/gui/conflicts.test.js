// Outside changes in the real application: a file another program rewrites reloads its
// open, unsaved-change-free document; an edited one offers the comparison, keeping the
// writer's text and taking the disk version, each leaving its side copy beside the file.
// Screenshots of the alert and the dialog, in English and Arabic, go to the output folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Session } from "./app.js";
import { until } from "./harness.js";

// Another program writes `text` to `path`.
function rewrite(path, text) {
  const done = spawnSync("sh", ["-c", 'printf %s "$1" > "$2"', "sh", text, path]);
  assert.equal(done.status, 0, done.stderr.toString());
}

// Runs git in `folder` as a writer with no git settings of their own would.
function git(folder, ...args) {
  const done = spawnSync("git", ["-c", "user.name=Writer", "-c", "user.email=writer@example.com", ...args], { cwd: folder, env: { ...process.env, GIT_CONFIG_GLOBAL: "/dev/null" } });
  assert.equal(done.status, 0, done.stderr.toString());
}

// The side copies of `name` in `folder` with `tag` ("mine" or "disk"), as their texts.
function sideCopies(folder, name, tag) {
  const stem = name.slice(0, name.lastIndexOf("."));
  const pattern = new RegExp(`^${stem}\\.conflict-${tag}-[0-9a-f-]{36}\\.md$`);
  return readdirSync(folder).filter((file) => pattern.test(file)).map((file) => readFileSync(join(folder, file), "utf8"));
}

const ALERT = ".kb-conflict";
const DIALOG = ".kb-conflict-dialog";

test("a file changed outside reloads its clean document", async () => {
  const session = await Session.start();
  try {
    const path = await session.openNew("clean.md", "First words.", "source");
    rewrite(path, "Words another program wrote.");
    await session.untilSource("Words another program wrote.");
    assert.deepEqual(await session.texts(ALERT), []);
    assert.equal((await session.status())[5], "Saved");
    // The reloaded text is the document's: typing and saving goes on from it.
    await session.typeAtEnd("source", " Mine.");
    await session.save();
    assert.equal(readFileSync(path, "utf8"), "Words another program wrote. Mine.");
  } finally {
    await session.end();
  }
});

test("an edited file changed outside: keep mine, then take the disk version, each leaving its side copy", async () => {
  const session = await Session.start();
  try {
    await session.configure({ autosave: false });
    const path = await session.openNew("edited.md", "Shared start.", "source");

    await session.typeAtEnd("source", " My words.");
    await session.untilSaved(false);
    rewrite(path, "Their words.");
    await until(async () => (await session.texts(ALERT)).length === 1, "the conflict alert");
    assert.equal(await session.shown("source"), "Shared start. My words.");
    await session.screenshot("conflict-alert-en");
    assert.deepEqual(await session.violations(), []);
    await session.press(`${ALERT} button:first-of-type`);
    // The two texts one above the other, the words that differ marked; outside a git
    // repository the file's comparison is the only one.
    await until(async () => (await session.texts(`${DIALOG} .kb-block-changed`)).length > 0, "the comparison");
    assert.deepEqual(await session.texts(`${DIALOG} .kb-block-changed .kb-block-text`), ["Their words.", "Shared start. My words."]);
    assert.deepEqual(await session.texts(`${DIALOG} .kb-block-changed del`), ["Their"]);
    assert.deepEqual(await session.texts(`${DIALOG} .kb-block-changed ins`), ["Shared start. My"]);
    assert.deepEqual(await session.texts(`${DIALOG} [role="tab"]`), []);
    await session.screenshot("conflict-dialog-en");
    assert.deepEqual(await session.violations(), []);
    await session.press(`${DIALOG} .kb-dialog-choices button:nth-child(2)`);
    await until(async () => (await session.texts(DIALOG)).length === 0, "the dialog closed");
    await session.untilSaved(true);
    assert.equal(readFileSync(path, "utf8"), "Shared start. My words.");
    assert.deepEqual(sideCopies(session.home.root, "edited.md", "disk"), ["Their words."]);
    const told = await session.texts(".kb-notice span");
    assert.ok(told.some((text) => text.includes(".conflict-disk-")), told.join(" | "));

    await session.typeAtEnd("source", " More of mine.");
    await session.untilSaved(false);
    rewrite(path, "Their second words.");
    await until(async () => (await session.texts(ALERT)).length === 1, "the second alert");
    await session.press(`${ALERT} button:nth-of-type(2)`);
    await session.untilSource("Their second words.");
    await session.untilSaved(true);
    assert.deepEqual(sideCopies(session.home.root, "edited.md", "mine"), ["Shared start. My words. More of mine."]);

    // The same alert and dialog in Arabic, in a git repository now, whose last commit's
    // view the dialog then offers.
    git(session.home.root, "init", "--quiet");
    git(session.home.root, "add", "edited.md");
    git(session.home.root, "commit", "--quiet", "-m", "Their second words");
    await session.configure({ language: "ar" });
    await until(async () => (await session.script("return document.documentElement.dir")) === "rtl", "the Arabic texts");
    await session.typeAtEnd("source", " Again mine.");
    await until(async () => (await session.texts(".kb-tab-active .kb-dirty")).length === 1, "the unsaved mark");
    rewrite(path, "كلماتهم.");
    await until(async () => (await session.texts(ALERT)).length === 1, "the Arabic alert");
    await session.screenshot("conflict-alert-ar");
    await session.press(`${ALERT} button:first-of-type`);
    await until(async () => (await session.texts(`${DIALOG} [role="tab"]`)).length === 2, "the Arabic comparison with its two views");
    await session.screenshot("conflict-dialog-ar");
    await session.press(`${DIALOG} [role="tab"]:nth-child(2)`);
    await until(async () => (await session.texts(`${DIALOG} [role="tabpanel"] .kb-block-changed`)).length > 0, "the git view");
    assert.deepEqual(await session.texts(`${DIALOG} [role="tabpanel"] .kb-block-changed ins`), ["Again mine."]);
    await session.screenshot("conflict-git-ar");
  } finally {
    await session.end();
  }
});
