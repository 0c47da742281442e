// Lists, tables and the structure keys in the real application, in both views: each case is
// a file's text, where the caret goes, the keys pressed and the file after saving; Tab keeps
// the focus in the text. Then copy and paste through the system clipboard: a section copied
// from one document and pasted into others, HTML of a browser's and of an office program's
// pasted as Markdown with nothing of their scripts, a paste of CRLF text and a drop of HTML.
// Screenshots of the writing view go to the output folder.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

const FIXTURES = new URL(
  "../../../web/src/editor/clipboard/fixtures/",
  import.meta.url,
);
const EDITABLE = {
  source: ".kb-source .cm-content",
  writing: ".kb-writing .ProseMirror",
};

let run;
let files = 0;

before(async () => {
  run = await Session.start();
  await run.configure({ autosave: false });
});

after(async () => {
  await run?.end();
});

// A new file holding `text`, open in `view`; answers its path.
const opened = (text, view) => run.openNew(`doc-${++files}.md`, text, view);

// Selects in `view` from `from` to `to`, each [text, side]: before ("<") or after (">") the
// first occurrence of the text in what the view shows. The view takes the selection as the
// writer's own once the page has told it of the change; a view drawn anew meanwhile (as a
// tab just opened may be) is given it again.
async function select(view, from, to = from) {
  await run.editable(view);
  await until(async () => {
    const placed = await run.script(
      `const root = document.querySelector(arguments[0]);
       root.focus();
       const point = ([text, side]) => {
         const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
         for (let node = walker.nextNode(); node; node = walker.nextNode()) {
           const at = node.data.indexOf(text);
           if (at >= 0) return [node, side === "<" ? at : at + text.length];
         }
         return null;
       };
       const [start, end] = [point(arguments[1]), point(arguments[2])];
       if (!start || !end) return false;
       const range = document.createRange();
       range.setStart(...start);
       range.setEnd(...end);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       window.kbSelected = root;
       return true;`,
      EDITABLE[view],
      from,
      to,
    );
    assert.ok(placed, `${JSON.stringify(from)} in the ${view} view`);
    await run.driver.executeAsyncScript(
      `requestAnimationFrame(() => requestAnimationFrame(arguments[arguments.length - 1]))`,
    );
    return run.script(
      "return window.kbSelected.isConnected && document.activeElement === window.kbSelected",
    );
  }, `the selection in the ${view} view`);
}

const KEYS = {
  Enter: Key.ENTER,
  Tab: Key.TAB,
  Backspace: Key.BACK_SPACE,
  End: Key.END,
  Ctrl: Key.CONTROL,
  Shift: Key.SHIFT,
};

// Presses `keys` in turn: "Enter", "Tab", "Backspace", "End", the same after "Shift+" or
// "Ctrl+" ("Ctrl+c"), or text to type.
async function press(...keys) {
  for (const key of keys) {
    const [modifier, name] = /^(?:Ctrl|Shift)\+./.test(key)
      ? key.split("+")
      : [null, key];
    let actions = run.driver.actions();
    if (modifier) actions = actions.keyDown(KEYS[modifier]);
    actions = actions.sendKeys(KEYS[name] ?? name);
    if (modifier) actions = actions.keyUp(KEYS[modifier]);
    await actions.perform();
  }
}

// Saves the active document once it has taken the keys' edit, and answers its file's text.
async function saved(path) {
  await run.untilSaved(false);
  await run.save();
  return readFileSync(path, "utf8");
}

// Whether the focus is in `view`'s editable text.
const focused = (view) =>
  run.script(
    "return document.activeElement?.closest(arguments[0]) !== null",
    EDITABLE[view],
  );

async function closeTab() {
  await press("Ctrl+w");
}

// Cases: the text, the caret, the keys and the text after, the same in both views unless
// given for each.
const CASES = [
  [
    "Enter goes on with a bullet list",
    "- pears",
    ["pears", ">"],
    ["Enter", "figs"],
    "- pears\n- figs",
  ],
  [
    "Enter counts on, the items after too",
    "1. one\n2. two",
    ["one", ">"],
    ["Enter", "half"],
    "1. one\n2. half\n3. two",
  ],
  [
    "Enter in a list with parentheses",
    "1) one",
    ["one", ">"],
    ["Enter", "two"],
    "1) one\n2) two",
  ],
  [
    "Enter in a task gives an empty task",
    "- [x] done",
    ["done", ">"],
    ["Enter", "next"],
    "- [x] done\n- [ ] next",
  ],
  [
    "Enter in a quoted list",
    "> - quoted",
    ["quoted", ">"],
    ["Enter", "more"],
    "> - quoted\n> - more",
  ],
  [
    "Enter in an empty item ends the list",
    "- pears",
    ["pears", ">"],
    ["Enter", "Enter", "after"],
    "- pears\n\nafter",
  ],
  [
    "Enter in an empty nested item moves it out",
    "- a\n  - b",
    ["b", ">"],
    ["Enter", "Enter", "c"],
    "- a\n  - b\n- c",
  ],
  ["Tab nests an item", "- a\n- b", ["b", ">"], ["Tab"], "- a\n  - b"],
  [
    "Tab starts a numbered sublist",
    "1. a\n2. b\n3. c",
    ["b", ">"],
    ["Tab"],
    "1. a\n   1. b\n2. c",
  ],
  [
    "Shift+Tab moves a nested item out",
    "- a\n  - b",
    ["b", ">"],
    ["Shift+Tab"],
    "- a\n- b",
  ],
  [
    "Tab in the first item changes nothing",
    "- a\n- b",
    ["a", ">"],
    ["Tab", "!"],
    "- a!\n- b",
  ],
  [
    "Shift+Enter breaks a line in the item",
    "- a",
    ["a", ">"],
    ["Shift+Enter", "b"],
    { writing: "- a\\\n  b", source: "- a\n  b" },
  ],
  [
    "Backspace at a heading's start",
    "Intro\n\n## Head",
    ["Head", "<"],
    ["Backspace"],
    "Intro\n\nHead",
  ],
  [
    "Backspace at a quote's start",
    "> quoted",
    ["quoted", "<"],
    ["Backspace"],
    "quoted",
  ],
  [
    "Backspace at an item's start",
    "- a\n- b",
    ["b", "<"],
    ["Backspace"],
    { writing: "- a\n\nb", source: "- a\n  b" },
  ],
  ["Tab within a line", "one two", ["one", ">"], ["Tab"], "one\t two"],
];

for (const view of ["writing", "source"]) {
  describe(`the structure keys in the ${view} view`, () => {
    for (const [name, text, caret, keys, after] of CASES) {
      test(name, async () => {
        const path = await opened(text, view);
        await select(view, caret);
        await press(...keys);
        if (keys.includes("Tab"))
          assert.equal(await focused(view), true, "the focus after Tab");
        assert.equal(
          await saved(path),
          typeof after === "string" ? after : after[view],
        );
        await closeTab();
      });
    }
  });
}

test("a table in the writing view: Tab and Shift+Tab between cells, Tab in the last cell and Enter in the last row add a row", async () => {
  const path = await opened("| a | b |\n|---|---|\n| 1 | 2 |", "writing");
  await select("writing", ["1", ">"]);
  await press("Tab", "x", "Shift+Tab", "y", "Tab", "Tab");
  assert.equal(
    await focused("writing"),
    true,
    "the focus after Tab in the last cell",
  );
  // Each new row takes the caret to its first cell.
  await press("3", "Enter", "4");
  assert.equal(
    await saved(path),
    "| a | b |\n|---|---|\n| 1y | 2x |\n| 3 |  |\n| 4 |  |",
  );
  await closeTab();
});

test("a document typed with lists, tasks, a quoted list and a table in the writing view", async () => {
  const path = await opened(
    "# Trip\n\n- [ ] tent\n\n> - quoted\n\n| day | where |\n|---|---|\n| 1 | hut |",
    "writing",
  );
  await select("writing", ["tent", ">"]);
  await press(
    "Enter",
    "stove",
    "Enter",
    "Tab",
    "fuel",
    "Enter",
    "Shift+Tab",
    "map",
  );
  await select("writing", ["quoted", ">"]);
  await press("Enter", "also quoted");
  await select("writing", ["1", ">"]);
  await press("Enter", "2", "Tab", "lake");
  assert.equal(
    await saved(path),
    "# Trip\n\n- [ ] tent\n- [ ] stove\n  - [ ] fuel\n- [ ] map\n\n> - quoted\n> - also quoted\n\n| day | where |\n|---|---|\n| 1 | hut |\n| 2 | lake |",
  );
  await run.screenshot("lists-writing-en");
  await closeTab();
});

// Puts `data` (type to text) on the system clipboard, as another program's copy would: a
// copy in a field of the page that writes `data` in place of the field's text.
async function putOnClipboard(data) {
  await run.script(
    `const field = document.createElement("textarea");
     field.value = "stand-in";
     document.body.append(field);
     field.select();
     field.addEventListener("copy", (event) => {
       for (const [type, text] of Object.entries(arguments[0])) event.clipboardData.setData(type, text);
       event.preventDefault();
     }, { once: true });`,
    data,
  );
  await press("Ctrl+c");
  await run.script(
    "document.querySelector('body > textarea:last-of-type').remove()",
  );
}

// Pastes the system clipboard at the end of the active document's `view`.
async function pasteAtEnd(view) {
  await (await run.editable(view)).click();
  await run.driver
    .actions()
    .keyDown(Key.CONTROL)
    .sendKeys(Key.END)
    .sendKeys("v")
    .keyUp(Key.CONTROL)
    .perform();
}

describe("copy and paste", () => {
  const section =
    "## Plan\n\n- [ ] pack\n- [x] book\n\n| day | where |\n|:--|--:|\n| 1 | hut |\n\n> Go *early*.";

  test("a section copied from the writing view pastes into another document's views as it was", async () => {
    await opened(`# Trip\n\n${section}\n\n# Other`, "writing");
    await select("writing", ["Plan", "<"], ["early", ">"]);
    // The selection ends after the emphasis: take in the full stop too.
    await press("Shift+End", "Ctrl+c");
    for (const view of ["writing", "source"]) {
      const path = await opened("", view);
      await pasteAtEnd(view);
      assert.equal(await saved(path), section, `pasted in the ${view} view`);
      await closeTab();
    }
    await closeTab();
  });

  const fixture = (name) => readFileSync(new URL(name, FIXTURES), "utf8");
  const HTML = [
    [
      "a browser's page",
      "browser.html",
      "## Packing list\n\nBring **boots**, a *map* and [the trail guide](https://example.org/maps).\n\n- [x] tent\n- [ ] stove\n\n| Item | Weight |\n| :--- | ---: |\n| Tent | 2 kg |\n\n```sh\nls -l trail/\n```\n\nDo not open this link![a pixel](https://example.org/pixel.png)",
    ],
    [
      "an office program's document",
      "office.html",
      "# Harvest notes\n\nThe **pears** came in *early* this year, see [the orchard page](https://example.org/pears).\n\n- Pears\n- Figs\n\n1. Pick\n2. Sort\n\n| Fruit | Crates |\n| --- | --- |\n| Pears | 12  |\n\nLast line.",
    ],
  ];
  for (const [name, file, markdown] of HTML) {
    test(`HTML of ${name} pastes into the writing view as Markdown`, async () => {
      const path = await opened("", "writing");
      await putOnClipboard({
        "text/html": fixture(file),
        "text/plain": "the plain text",
      });
      await pasteAtEnd("writing");
      const text = await saved(path);
      assert.equal(text, markdown);
      assert.doesNotMatch(text, /steal|alert|script|onclick|javascript/i);
      await run.screenshot(`lists-paste-${file.replace(".html", "")}-en`);
      await closeTab();
    });
  }

  test("CRLF text pastes with LF line ends in both views", async () => {
    for (const view of ["writing", "source"]) {
      const path = await opened("", view);
      await putOnClipboard({ "text/plain": "one\r\ntwo\r\n\r\nthree" });
      await pasteAtEnd(view);
      assert.equal(await saved(path), "one\ntwo\n\nthree", view);
      await closeTab();
    }
  });

  test("HTML dropped on the writing view goes in as Markdown", async () => {
    const path = await opened("Dropped here: ", "writing");
    await run.script(
      `const data = new DataTransfer();
       data.setData("text/html", "<b>bold</b> and <a href='javascript:alert(1)' onclick='alert(2)'>a link</a>");
       data.setData("text/plain", "bold and a link");
       const paragraph = document.querySelector(".kb-writing .ProseMirror p");
       const box = paragraph.getBoundingClientRect();
       paragraph.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.right - 2, clientY: box.top + box.height / 2 }));`,
    );
    await until(
      async () => (await run.shown("writing")).includes("a link"),
      "the dropped text",
    );
    assert.equal(await saved(path), "Dropped here: **bold** and a link");
    await closeTab();
  });
});
