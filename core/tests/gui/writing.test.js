// Formatting in the real application: Markdown typed in the writing view becomes its
// element and is saved as typed, Backspace right after takes each rule back, the format
// commands act on a selection in both views, Ctrl+I in the source view italicises, and the
// selection toolbar follows its setting. Screenshots of a document typed from nothing with
// every element, in English, Arabic and Japanese, go to the output folder.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { By, Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

let run;

before(async () => {
  run = await Session.start();
});

after(async () => {
  await run?.end();
});

const actions = () => run.driver.actions();
const press = (...keys) => run.keys(...keys);
const ctrl = (key) => [Key.CONTROL, key];
const ctrlShift = (key) => [Key.CONTROL, Key.SHIFT, key];
const ctrlAlt = (key) => [Key.CONTROL, Key.ALT, key];

const savedAs = (path, expected) => run.savedAs(path, expected);

// Empties `view`'s document and puts the caret in it.
async function emptied(view) {
  await (await run.editable(view)).click();
  await press(ctrl("a"), Key.BACK_SPACE);
}

const shows = (css) =>
  run.script(
    `return document.querySelector(${JSON.stringify(`.kb-writing .ProseMirror ${css}`)}) !== null`,
  );

describe("typing Markdown in the writing view", () => {
  let path;
  before(async () => {
    path = await run.openNew("typed.md", "", "writing");
  });

  // What is typed, the element the view shows for it, and the file saved.
  const RULES = [
    ["# Title", "h1", "# Title"],
    ["### Deep", "h3", "### Deep"],
    ["###### Six", "h6", "###### Six"],
    ["- dash", "ul > li", "- dash"],
    ["* star", "ul > li", "* star"],
    ["+ plus", "ul > li", "+ plus"],
    ["1. first", "ol > li", "1. first"],
    ["- [ ] to do", "ul > li input.kb-task", "- [ ] to do"],
    ["> quoted", "blockquote > p", "> quoted"],
    [["```js", Key.ENTER, "let x = 1"], "pre > code", "```js\nlet x = 1\n```"],
    [["---", Key.ENTER, "after"], "hr", "---\n\nafter"],
    [["$$", Key.ENTER, "x^2"], "pre > code", "$$\nx^2\n$$"],
    ["a **bold** b", "p > strong", "a **bold** b"],
    ["a __bold__ b", "p > strong", "a __bold__ b"],
    ["a *em* b", "p > em", "a *em* b"],
    ["a _em_ b", "p > em", "a _em_ b"],
    ["a `code` b", "p > code", "a `code` b"],
    ["a ~~gone~~ b", "p > s", "a ~~gone~~ b"],
    ["a ==seen== b", "p > mark", "a ==seen== b"],
    [
      "see [docs](https://example.org) now",
      "p > a.kb-link",
      "see [docs](https://example.org) now",
    ],
    [
      "go https://example.org now",
      "p > a.kb-link",
      "go https://example.org now",
    ],
    ["angle $30^\\circ$ now", "p > .kb-math", "angle $30^\\circ$ now"],
    // Literal characters stay text, escaped only where they would read as markup.
    ["2 * 3 and a*b", "p", "2 * 3 and a*b"],
    ["#hashtag and C#", "p", "#hashtag and C#"],
    ["1.5 million", "p", "1.5 million"],
    ["snake_case_name", "p", "snake_case_name"],
    ["costs $5 and $6", "p", "costs $5 and $6"],
    ["[1] and <b>", "p", "\\[1] and \\<b>"],
  ];
  for (const [keys, element, saved] of RULES) {
    test(`typing ${JSON.stringify(keys)} shows ${element} and saves ${JSON.stringify(saved)}`, async () => {
      await emptied("writing");
      await press(...[keys].flat());
      assert.ok(await shows(element), `the view shows ${element}`);
      await savedAs(path, saved);
    });
  }

  // Puts `text` (and `html`, when given) on the system clipboard as another program's copy
  // would: a copy in a field of the page, which writes it in place of the field's text.
  async function copied(text, html) {
    await run.script(
      `const field = Object.assign(document.createElement("textarea"), { value: "stand-in", id: "kb-test-copy" });
       document.body.append(field);
       field.select();
       field.addEventListener("copy", (event) => {
         event.clipboardData.setData("text/plain", arguments[0]);
         if (arguments[1]) event.clipboardData.setData("text/html", arguments[1]);
         event.preventDefault();
       }, { once: true });`,
      text,
      html ?? null,
    );
    await press(ctrl("c"));
    await run.script("document.getElementById('kb-test-copy').remove()");
  }

  test("a bare address pasted alone becomes a link, and pasted over a selection links it", async () => {
    await emptied("writing");
    await copied("https://example.org/a");
    await emptied("writing");
    await press("see ", ctrl("v"), " and the word");
    await savedAs(path, "see https://example.org/a and the word");
    await press([Key.CONTROL, Key.SHIFT, Key.ARROW_LEFT], ctrl("v"));
    await savedAs(
      path,
      "see https://example.org/a and the [word](https://example.org/a)",
    );
  });

  test("pasted HTML keeps the spaces its lines break at, its links and its brackets", async () => {
    // As an office program's HTML export writes it: lines broken before inline elements.
    const html =
      '<p>See\n<a href="https://example.org/types.html">Types</a> and the\n<code>ffi_cif</code> (1) entry.</p>';
    await copied("See Types and the ffi_cif (1) entry.", html);
    await emptied("writing");
    await press(ctrl("v"));
    await savedAs(
      path,
      "See [Types](https://example.org/types.html) and the `ffi_cif` (1) entry.",
    );
  });

  // What is typed before Backspace, what after it, and the file: the markup as text.
  const UNDONE = [
    ["# ", "x", "\\# x"],
    ["- ", "x", "\\- x"],
    ["1. ", "x", "1\\. x"],
    ["> ", "x", "\\> x"],
    ["- [ ] ", "x", "- \\[ ] x"],
    ["a **b**", "", "a \\*\\*b\\*\\*"],
    ["a _b_", "", "a \\_b\\_"],
    ["a `b`", "", "a \\`b`"],
    ["a ~~b~~", "", "a \\~\\~b\\~\\~"],
    ["a [b](c)", "", "a \\[b](c)"],
    [["```", Key.ENTER], "", "\\```"],
    [["---", Key.ENTER], "", "\\---"],
    [["$$", Key.ENTER], "", "$$"],
    ["https://example.org ", "x", "https://example.org x"],
  ];
  for (const [keys, then, saved] of UNDONE) {
    test(`Backspace right after ${JSON.stringify(keys)} leaves the text typed`, async () => {
      await emptied("writing");
      await press(...[keys].flat(), Key.BACK_SPACE);
      if (then) await press(then);
      await savedAs(path, saved);
    });
  }
});

const TABLE_KEYS = {
  "format.tableRowBelow": "mod+alt+2",
  "format.tableColumnRight": "mod+alt+3",
  "format.tableAlignCenter": "mod+alt+4",
  "format.tableColumnRemove": "mod+alt+5",
  "format.tableRowRemove": "mod+alt+6",
};

describe("format commands", () => {
  // The binding, what it makes of "Plain words here" with "here" selected, and whether it
  // acts on the line (the caret may stand anywhere in it).
  const COMMANDS = [
    ["bold", ctrl("b"), "Plain words **here**"],
    ["italic", ctrl("i"), "Plain words *here*"],
    ["inline code", ctrlShift("k"), "Plain words `here`"],
    ["strikethrough", ctrlShift("x"), "Plain words ~~here~~"],
    ["highlight", ctrlShift("m"), "Plain words ==here=="],
    ["heading 2", ctrlShift("2"), "## Plain words here"],
    ["heading 5", ctrlShift("5"), "##### Plain words here"],
    ["bulleted list", ctrlShift("8"), "- Plain words here"],
    ["numbered list", ctrlShift("7"), "1. Plain words here"],
    ["task list", ctrlShift("9"), "- [ ] Plain words here"],
    ["quote", ctrlShift("q"), "> Plain words here"],
    ["code block", ctrlAlt("c"), "```\nPlain words here\n```"],
    ["formula", ctrlAlt("m"), "Plain words $here$"],
    ["rule", ctrlAlt("r"), "Plain words here\n\n---"],
    ["footnote", ctrlAlt("f"), "Plain words here[^1]\n\n[^1]:"],
    ["table", ctrl("t"), "Plain words here\n\n|  |  |\n| --- | --- |\n|  |  |"],
  ];

  for (const view of ["writing", "source"]) {
    describe(`in the ${view} view`, () => {
      let path;
      before(async () => {
        path = await run.openNew(`commands-${view}.md`, "", view);
      });

      // Empties the document, types the line and selects its last word.
      async function placed() {
        await emptied(view);
        await press("Plain words here", [
          Key.CONTROL,
          Key.SHIFT,
          Key.ARROW_LEFT,
        ]);
      }

      for (const [name, binding, saved] of COMMANDS) {
        test(`${name} applies to the selection`, async () => {
          await placed();
          await press(binding);
          await savedAs(path, saved);
        });
      }

      test("bold applied twice takes the bold away again", async () => {
        await placed();
        await press(ctrl("b"), ctrl("b"));
        await savedAs(path, "Plain words here");
      });

      test("a heading of the level the line has already makes it a paragraph again, and Ctrl+Shift+0 does too", async () => {
        await placed();
        await press(ctrlShift("3"), ctrlShift("3"));
        await savedAs(path, "Plain words here");
        await press(ctrlShift("1"), ctrlShift("0"));
        await savedAs(path, "Plain words here");
      });

      test("the link editor links the selection, and an emptied address takes the link away", async () => {
        await placed();
        await press(ctrl("k"));
        const address = await until(
          async () =>
            (
              await run.driver.findElements(
                By.css(".kb-link-editor input[type=url]"),
              )
            )[0],
          "the link editor",
        );
        assert.equal(
          await run.script("return document.activeElement?.type"),
          "url",
        );
        await address.sendKeys("https://example.org", Key.ENTER);
        await savedAs(path, "Plain words [here](https://example.org)");
        await press(ctrl("k"));
        const again = await until(
          async () =>
            (
              await run.driver.findElements(
                By.css(".kb-link-editor input[type=url]"),
              )
            )[0],
          "the link editor again",
        );
        assert.equal(await again.getAttribute("value"), "https://example.org");
        assert.deepEqual(await run.violations(), []);
        await run.screenshot(`writing-link-editor-${view}`);
        // Emptied with keys: clearing the field from the driver takes the focus out of it.
        await again.sendKeys(
          Key.chord(Key.CONTROL, "a"),
          Key.BACK_SPACE,
          Key.ENTER,
        );
        await savedAs(path, "Plain words here");
      });

      test("a selection ending in a space is linked without the space", async () => {
        await emptied(view);
        await press(
          "harbour office has",
          Key.HOME,
          ...Array(15).fill([Key.SHIFT, Key.ARROW_RIGHT]),
          ctrl("k"),
        );
        const address = await until(
          async () =>
            (
              await run.driver.findElements(
                By.css(".kb-link-editor input[type=url]"),
              )
            )[0],
          "the link editor",
        );
        await address.sendKeys("https://example.org", Key.ENTER);
        await savedAs(path, "[harbour office](https://example.org) has");
      });

      test("Escape closes the link editor and changes nothing", async () => {
        await placed();
        await press(ctrl("k"));
        await until(
          async () =>
            (await run.driver.findElements(By.css(".kb-link-editor"))).length >
            0,
          "the link editor",
        );
        await press("https://nowhere.example", Key.ESCAPE);
        await until(
          async () =>
            (await run.driver.findElements(By.css(".kb-link-editor")))
              .length === 0,
          "the editor closed",
        );
        // The selection is back as it was.
        await press(Key.END, "!");
        await savedAs(path, "Plain words here!");
      });

      // The table's row and column commands have no keys of their own: the writer's
      // shortcuts give them some.
      test("a table gains and loses a row and a column, and a column takes an alignment", async () => {
        await run.configure({ shortcuts: TABLE_KEYS });
        await emptied(view);
        await press(ctrl("t"));
        await savedAs(path, "|  |  |\n| --- | --- |\n|  |  |");
        const command = (id) => press(ctrlAlt(TABLE_KEYS[id].at(-1)));
        await command("format.tableRowBelow");
        await command("format.tableColumnRight");
        await command("format.tableAlignCenter");
        await savedAs(
          path,
          "|  |  |  |\n| --- | :---: | --- |\n|  |  |  |\n|  |  |  |",
        );
        await command("format.tableColumnRemove");
        await command("format.tableRowRemove");
        await savedAs(path, "|  |  |\n| --- | --- |\n|  |  |");
        await run.configure({ shortcuts: {} });
      });
    });
  }

  test("Ctrl+I in the source view italicises, and pressed again and again never selects the whole text", async () => {
    const path = await run.openNew("ctrl-i.md", "one two three", "source");
    await (await run.editable("source")).click();
    await press(
      ctrl(Key.END),
      [Key.CONTROL, Key.SHIFT, Key.ARROW_LEFT],
      ctrl("i"),
    );
    await savedAs(path, "one two *three*");
    for (let i = 0; i < 3; i++) {
      await press(ctrl("i"));
      const { selected, length } =
        await run.script(`const view = document.querySelector(".kb-source .cm-content");
        return { selected: String(getSelection()), length: view.textContent.length };`);
      assert.ok(
        selected.length < length,
        `press ${i + 2} selected ${JSON.stringify(selected)}`,
      );
    }
    await press(Key.END, "x");
    await savedAs(path, "one two threex");
  });
});

describe("the selection toolbar", () => {
  const filler = Array.from(
    { length: 12 },
    (_, n) => `Filler paragraph ${n + 1} of the document.`,
  ).join("\n\n");
  let path;
  before(async () => {
    await run.configure({ selectionToolbar: "auto" });
    path = await run.openNew(
      "toolbar.md",
      `First line with **bold** words.\n\n${filler}\n\nA line below with *picked* words.\n`,
      "writing",
    );
  });

  after(async () => {
    await run.configure({ selectionToolbar: "auto" });
  });

  // The toolbar's box, its buttons' names and those pressed; null while hidden.
  const toolbar = () =>
    run.script(`const bar = document.querySelector(".kb-selection-toolbar");
      if (!bar || bar.hidden) return null;
      const { top, bottom, left, right } = bar.getBoundingClientRect();
      const buttons = [...bar.querySelectorAll("button")];
      return { top, bottom, left, right, width: innerWidth, height: innerHeight,
        names: buttons.map((b) => b.getAttribute("aria-label")),
        pressed: buttons.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.getAttribute("aria-label")) };`);
  const element = (css) =>
    until(
      async () =>
        (
          await run.driver.findElements(
            By.css(`.kb-writing .ProseMirror ${css}`),
          )
        )[0],
      css,
    );
  const box = (found) =>
    run.script(
      "const r = arguments[0].getBoundingClientRect(); return { top: r.top, bottom: r.bottom }",
      found,
    );
  // Selects the word `css` names with a double click, as a writer's mouse would.
  async function picked(css) {
    const found = await element(css);
    await run.script("arguments[0].scrollIntoView({ block: 'center' })", found);
    await actions().doubleClick(found).perform();
    return found;
  }
  // Selects the last three characters of the last paragraph with keys.
  async function keyed() {
    await (await run.editable("writing")).click();
    await press(
      ctrl(Key.END),
      [Key.SHIFT, Key.ARROW_LEFT],
      [Key.SHIFT, Key.ARROW_LEFT],
      [Key.SHIFT, Key.ARROW_LEFT],
    );
  }

  test("[auto] a word picked with the mouse shows it, with its buttons named and bold pressed, below the first line", async () => {
    await run.script("document.querySelector('.kb-writing').scrollTop = 0");
    const word = await picked("strong");
    const shown = await until(toolbar, "the toolbar");
    assert.deepEqual(shown.names, [
      "Bold",
      "Italic",
      "Inline code",
      "Strikethrough",
      "Highlight",
      "Link",
      "Heading 1",
      "Heading 2",
      "Heading 3",
      "Heading 4",
      "Heading 5",
      "Heading 6",
    ]);
    assert.deepEqual(shown.pressed, ["Bold"]);
    // No room above the first line in the view: it stands below the word, inside the window.
    assert.ok(
      shown.top >= (await box(word)).bottom,
      `toolbar at ${shown.top}, word ending at ${(await box(word)).bottom}`,
    );
    assert.ok(
      shown.left >= 0 &&
        shown.right <= shown.width &&
        shown.bottom <= shown.height,
      JSON.stringify(shown),
    );
    assert.deepEqual(await run.violations(), []);
    await run.screenshot("writing-toolbar-below");
  });

  test("[auto] a word lower down shows it above the word, and its buttons act on the selection", async () => {
    const word = await picked("em");
    const shown = await until(toolbar, "the toolbar");
    assert.ok(
      shown.bottom <= (await box(word)).top,
      `toolbar ending at ${shown.bottom}, word at ${(await box(word)).top}`,
    );
    assert.deepEqual(shown.pressed, ["Italic"]);
    await run.screenshot("writing-toolbar-above");
    await (
      await run.driver.findElement(
        By.css(".kb-selection-toolbar .kb-toolbar-strike"),
      )
    ).click();
    await until(
      async () => (await toolbar())?.pressed.includes("Strikethrough"),
      "strikethrough pressed",
    );
    await savedAs(
      path,
      `First line with **bold** words.\n\n${filler}\n\nA line below with *~~picked~~* words.`,
    );
  });

  test("[auto] a selection made with keys shows no toolbar", async () => {
    await keyed();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await toolbar(), null);
  });

  test("[always] a selection made with keys shows it", async () => {
    await run.configure({ selectionToolbar: "always" });
    await keyed();
    assert.ok(await until(toolbar, "the toolbar"));
  });

  test("[never] a word picked with the mouse shows none", async () => {
    await run.configure({ selectionToolbar: "never" });
    await picked("strong");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await toolbar(), null);
  });
});

describe("formulas in the writing view", () => {
  let path;
  before(async () => {
    path = await run.openNew("formulas.md", "", "writing");
  });

  test("the formula command makes the selection an inline formula, in one undo step of its own", async () => {
    await emptied("writing");
    await press("Plain words here", ctrlShift(Key.ARROW_LEFT), ctrlAlt("m"));
    await until(() => shows("p > .kb-math"), "the formula drawn");
    await savedAs(path, "Plain words $here$");
    await press(ctrl("z"));
    await savedAs(path, "Plain words here");
  });

  test("a display formula made with $$ and Enter is drawn once the caret leaves it", async () => {
    await emptied("writing");
    await press("Above", Key.ENTER, "$$", Key.ENTER, "x^2", ctrl(Key.HOME));
    await until(() => shows(".kb-math-display"), "the display formula drawn");
    await savedAs(path, "Above\n\n$$\nx^2\n$$");
  });

  // A formula between words of each script, as the writer sees it.
  const AROUND = {
    en: ["The angle", "is small."],
    ar: ["الزاوية", "صغيرة."],
    ja: ["角度は", "です。"],
  };
  for (const [language, [before, after]] of Object.entries(AROUND)) {
    test(`[${language}] an inline formula typed between words is drawn as one`, async () => {
      await run.configure({ language });
      await emptied("writing");
      await press(`${before} $\\theta = 30^\\circ$ ${after}`);
      await until(() => shows("p > .kb-math .katex"), "the formula drawn");
      await savedAs(path, `${before} $\\theta = 30^\\circ$ ${after}`);
      await run.screenshot(`writing-formula-${language}`);
    });
  }

  after(async () => {
    await run.configure({ language: "en" });
  });
});

describe("a document typed from nothing with every element", () => {
  // Each language's words; the markup is the same.
  const WORDS = {
    en: {
      title: "A title",
      text: ["Some", "bold", "italic", "code", "struck", "marked", "a link"],
      list: ["one", "two"],
      quote: "A quote",
      note: "A note.",
    },
    ar: {
      title: "عنوان",
      text: ["نص", "غامق", "مائل", "code", "محذوف", "مظلل", "رابط"],
      list: ["واحد", "اثنان"],
      quote: "اقتباس",
      note: "حاشية.",
    },
    ja: {
      title: "見出し",
      text: ["本文の", "太字", "斜体", "コード", "取り消し", "強調", "リンク"],
      list: ["一つ目", "二つ目"],
      quote: "引用です",
      note: "脚注です。",
    },
  };

  for (const [language, w] of Object.entries(WORDS)) {
    test(`[${language}] shows each element as typed and saves its Markdown`, async () => {
      await run.configure({ language, selectionToolbar: "auto" });
      const path = await run.openNew(`all-${language}.md`, "", "writing");
      await (await run.editable("writing")).click();
      const [some, bold, italic, code, struck, marked, link] = w.text;
      await press(
        `# ${w.title}`,
        Key.ENTER,
        `${some} **${bold}**, *${italic}*, \`${code}\`, ~~${struck}~~, ==${marked}== [${link}](https://example.org)`,
        Key.ENTER,
        `- ${w.list[0]}`,
        Key.ENTER,
        w.list[1],
        Key.ENTER,
        Key.ENTER,
        `1. ${w.list[0]}`,
        Key.ENTER,
        w.list[1],
        Key.ENTER,
        Key.ENTER,
        `- [ ] ${w.list[0]}`,
        Key.ENTER,
        Key.ENTER,
        `> ${w.quote}`,
        Key.ENTER,
        Key.ENTER,
        "```js",
        Key.ENTER,
        "let x = 1;",
        ctrl(Key.ENTER),
        "---",
        Key.ENTER,
        "$$",
        Key.ENTER,
        "E = mc^2",
        ctrl(Key.ENTER),
        ctrl("t"),
        "A",
        Key.TAB,
        "B",
        ctrl(Key.END),
        `${w.note.slice(0, -1)}`,
        ctrlAlt("f"),
        w.note,
      );
      await savedAs(
        path,
        [
          `# ${w.title}`,
          `${some} **${bold}**, *${italic}*, \`${code}\`, ~~${struck}~~, ==${marked}== [${link}](https://example.org)`,
          `- ${w.list[0]}\n- ${w.list[1]}`,
          `1. ${w.list[0]}\n2. ${w.list[1]}`,
          `- [ ] ${w.list[0]}`,
          `> ${w.quote}`,
          "```js\nlet x = 1;\n```",
          "---",
          "$$\nE = mc^2\n$$",
          "| A | B |\n| --- | --- |\n|  |  |",
          `${w.note.slice(0, -1)}[^1]`,
          `[^1]: ${w.note}`,
        ].join("\n\n"),
      );
      for (const css of [
        "h1",
        "strong",
        "em",
        "p > code",
        "s",
        "mark",
        "a.kb-link",
        "ul > li",
        "ol > li",
        "input.kb-task",
        "blockquote",
        "pre",
        "hr",
        "table th",
        "sup.kb-footnote-ref",
        ".kb-footnote",
      ]) {
        assert.ok(await shows(css), `the view shows ${css}`);
      }
      await run.script("document.querySelector('.kb-writing').scrollTop = 0");
      await actions()
        .doubleClick(
          await run.driver.findElement(
            By.css(".kb-writing .ProseMirror strong"),
          ),
        )
        .perform();
      const names = await until(
        () =>
          run.script(
            "const bar = document.querySelector('.kb-selection-toolbar'); return bar && !bar.hidden && bar.querySelector('button').getAttribute('aria-label')",
          ),
        "the toolbar",
      );
      assert.equal(names, { en: "Bold", ar: "غامق", ja: "太字" }[language]);
      await run.screenshot(`writing-typed-${language}`);
    });
  }

  after(async () => {
    await run.configure({ language: "en" });
  });
});

describe("one undo history for the document in every view", () => {
  let path;
  before(async () => {
    path = await run.openNew("undo.md", "First line.", "writing");
  });

  // Switches the view with its key and waits for it.
  async function switched(key, view) {
    await press(ctrl(key));
    await run.editable(view);
  }

  // Replaces every "line" with "row" through the find bar's Replace all.
  async function replacedAll() {
    await press(ctrl("h"));
    const [pattern, replacement] = await until(async () => {
      const fields = await run.driver.findElements(
        By.css(".kb-find-row input"),
      );
      return fields.length === 2 ? fields : null;
    }, "the replace bar");
    await pattern.sendKeys("line");
    await run.script("arguments[0].select()", replacement);
    await replacement.sendKeys("row");
    const buttons = await run.driver.findElements(
      By.css(".kb-find-row:last-child button"),
    );
    await buttons[1].click();
    await press(Key.ESCAPE);
  }

  test("typing in the writing view is undone after the source view was shown", async () => {
    await run.typeAtEnd("writing", " More words");
    await savedAs(path, "First line. More words");
    await switched("3", "source");
    await switched("1", "writing");
    await (await run.editable("writing")).click();
    await press(ctrl("z"));
    await savedAs(path, "First line.");
    // And made again.
    await press(ctrlShift("z"));
    await savedAs(path, "First line. More words");
    await press(ctrl("z"));
    await savedAs(path, "First line.");
  });

  test("a replace of every match is undone in one step after the views switched", async () => {
    await (await run.editable("writing")).click();
    await replacedAll();
    await savedAs(path, "First row.");
    await switched("3", "source");
    await switched("1", "writing");
    await (await run.editable("writing")).click();
    await press(ctrl("z"));
    await savedAs(path, "First line.");
  });

  test("typing on one side of split view is undone from the other", async () => {
    await switched("2", "source");
    await run.editable("writing");
    await run.typeAtEnd("writing", " Split words");
    await run.untilSource("First line. Split words");
    await (await run.editable("source")).click();
    await press(ctrl("z"));
    await run.untilSource("First line.");
    await until(
      async () => (await run.shown("writing")) === "First line.",
      "the writing side undone",
    );
    await savedAs(path, "First line.");
    // Typed in the source side, undone in the writing side.
    await run.typeAtEnd("source", " Source words");
    await until(
      async () => (await run.shown("writing")) === "First line. Source words",
      "the writing side following",
    );
    await (await run.editable("writing")).click();
    await press(ctrl("z"));
    await run.untilSource("First line.");
    await savedAs(path, "First line.");
    await switched("1", "writing");
  });
});
