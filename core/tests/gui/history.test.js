// Version history in the real application: versions made as a writer makes them (save,
// leave the document, edit, save), previewed and compared over the editor, one block put
// back and the restore undone, a version named, and all history cleared in the settings.
// Screenshots of the panel, the preview, the comparison and the settings row, in English
// and Arabic, go to the output folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

const VERSIONS = ".kb-history-list > li";
const OVERLAY = ".kb-history-overlay";

// Shows the tab whose name starts with `name`.
async function showTab(session, name) {
  const names = await session.texts(".kb-tab > button:first-child");
  await session.press(
    `.kb-tab:nth-child(${names.findIndex((shown) => shown.startsWith(name)) + 1}) > button:first-child`,
  );
}

test("versions are compared, one block restored and undone, named, and all history cleared", async () => {
  const session = await Session.start();
  try {
    await session.configure({ autosave: false });
    await session.openNew(
      "notes.md",
      "# Notes\n\nFirst paragraph.\n\nSecond paragraph.",
      "source",
    );
    await session.typeAtEnd("source", "\n\nThird paragraph.");
    await session.save();
    // Leaving the document seals its version: the next save starts another.
    await session.open(session.file("other.md", "Elsewhere."));
    await showTab(session, "notes.md");
    await session.mode("source");
    await session.typeAtEnd("source", " More.");
    await session.save();

    await session.press("#kb-rail-history");
    await until(
      async () => (await session.texts(VERSIONS)).length >= 2,
      "two versions",
    );
    await session.screenshot("history-panel-en");
    await session.press(`${VERSIONS}:nth-child(2) .kb-history-version`);
    await until(
      async () =>
        (await session.texts(`${OVERLAY} .kb-history-text`))[0]?.endsWith(
          "Third paragraph.",
        ),
      "the preview",
    );
    await session.screenshot("history-preview-en");
    assert.deepEqual(await session.violations(), []);

    await session.press(
      `${VERSIONS}:nth-child(2) .kb-history-actions button:first-child`,
    );
    await until(
      async () =>
        (await session.texts(`${OVERLAY} .kb-block-changed`)).length === 1,
      "the comparison",
    );
    await session.screenshot("history-compare-en");
    assert.deepEqual(await session.violations(), []);
    const field = await until(
      async () =>
        (
          await session.driver.findElements({
            css: ".kb-history-chosen .kb-history-name input",
          })
        )[0],
      "the name field",
    );
    await field.sendKeys("Before the last line", Key.ENTER);
    await until(
      async () =>
        (await session.texts(".kb-history-title")).includes(
          "Before the last line",
        ),
      "the version's name",
    );

    await session.press(`${OVERLAY} .kb-block-changed button`);
    const restored =
      "# Notes\n\nFirst paragraph.\n\nSecond paragraph.\n\nThird paragraph.";
    await session.untilSource(restored);
    await session.untilSaved(false);
    // The restore is one step of the undo history, taken back in the document.
    await session.press(
      `${OVERLAY} .kb-history-overlay-head button:last-child`,
    );
    await (await session.editable("source")).click();
    await session.driver
      .actions()
      .keyDown(Key.CONTROL)
      .sendKeys("z")
      .keyUp(Key.CONTROL)
      .perform();
    await session.untilSource(`${restored} More.`);

    await session.configure({ language: "ar" });
    await until(
      async () =>
        (await session.script("return document.documentElement.dir")) === "rtl",
      "the Arabic texts",
    );
    await session.screenshot("history-panel-ar");
    const named =
      (await session.texts(".kb-history-title")).indexOf(
        "Before the last line",
      ) + 1;
    await session.press(`${VERSIONS}:nth-child(${named}) .kb-history-version`);
    await session.press(
      `${VERSIONS}:nth-child(${named}) .kb-history-actions button:first-child`,
    );
    await until(
      async () =>
        (await session.texts(`${OVERLAY} .kb-block-changed`)).length === 1,
      "the Arabic comparison",
    );
    await session.screenshot("history-compare-ar");
    await session.press(
      `${OVERLAY} .kb-history-overlay-head button:last-child`,
    );
    await session.configure({ language: "en" });

    await session.press(".kb-actions > button:last-child");
    await session.press("#kb-panel-tab-general");
    await until(
      async () =>
        /^Versions: [1-9]/.test(
          (await session.texts(".kb-history-row [role=status]"))[0] ?? "",
        ),
      "the history counts",
    );
    await session.screenshot("settings-history-en");
    await session.press(".kb-history-row > button");
    await session.press(".kb-history-row [role=group] button:first-of-type");
    await until(
      async () =>
        (await session.texts(".kb-history-row [role=status]"))[0]?.startsWith(
          "Versions: 0 · Files: 0",
        ),
      "the history cleared",
    );
    const stats = await session.call("request", {
      request: { type: "historyStats" },
    });
    assert.deepEqual(stats.ok, { bytes: 0, files: 0, versions: 0 });
  } finally {
    await session.end();
  }
});

test("a block removed beside an edited one is restored after it, in both views", async () => {
  const session = await Session.start();
  try {
    await session.configure({ autosave: false });
    await session.openNew(
      "moved.md",
      "# T\n\nFirst paragraph here.\n\nSecond one.",
      "source",
    );
    await session.typeAtEnd("source", "\n\nThird.");
    await session.save();
    await session.open(session.file("other.md", "Elsewhere."));
    await showTab(session, "moved.md");
    await session.mode("source");
    // "here." becomes "here!" and the second paragraph goes with its blank line.
    await (await session.editable("source")).click();
    const keys = session.driver
      .actions()
      .keyDown(Key.CONTROL)
      .sendKeys(Key.HOME)
      .keyUp(Key.CONTROL);
    keys.sendKeys(
      Key.ARROW_DOWN,
      Key.ARROW_DOWN,
      Key.END,
      Key.BACK_SPACE,
      "!",
      Key.ARROW_DOWN,
      Key.ARROW_DOWN,
      Key.HOME,
    );
    keys
      .keyDown(Key.SHIFT)
      .sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN)
      .keyUp(Key.SHIFT)
      .sendKeys(Key.BACK_SPACE);
    await keys.perform();
    await session.untilSource("# T\n\nFirst paragraph here!\n\nThird.");
    await session.save();

    await session.press("#kb-rail-history");
    await until(
      async () => (await session.texts(VERSIONS)).length >= 2,
      "two versions",
    );
    await session.press(`${VERSIONS}:nth-child(2) .kb-history-version`);
    await session.press(
      `${VERSIONS}:nth-child(2) .kb-history-actions button:first-child`,
    );
    await until(
      async () =>
        (await session.texts(`${OVERLAY} .kb-block-removed`)).length === 1,
      "the comparison",
    );
    await session.press(`${OVERLAY} .kb-block-removed button`);
    const restored = "# T\n\nFirst paragraph here!\n\nSecond one.\n\nThird.";
    await session.untilSource(restored);
    await session.press(
      `${OVERLAY} .kb-history-overlay-head button:last-child`,
    );
    await session.mode("writing");
    await until(
      async () =>
        JSON.stringify(await session.texts(".kb-writing .ProseMirror p")) ===
        JSON.stringify(["First paragraph here!", "Second one.", "Third."]),
      "the paragraphs in the version's order",
    );
  } finally {
    await session.end();
  }
});
