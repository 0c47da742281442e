// Code blocks and long documents in the real application: code coloured in both views in
// the language its fence names, the writing view's picker changing that language in the
// file, and a long document shown at once in the writing view, its start before the rest
// is built, then editable as a whole. Screenshots go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { Key } from "selenium-webdriver";
import { Session } from "./app.js";
import { until } from "./harness.js";

let run;

before(async () => {
  run = await Session.start();
});

after(async () => {
  await run?.end();
});

const CODE = [
  "# Code",
  "",
  "```rust",
  "fn main() {",
  '    let greeting = "hello"; // said once',
  "}",
  "```",
  "",
  "```sh",
  'echo "$HOME" | wc -l',
  "```",
  "",
  "Plain words.",
].join("\n");

// The texts of the elements under `css` with a highlighter class among `classes`.
const coloured = (css, classes) =>
  run.script(
    "return [...document.querySelectorAll(arguments[0])].filter((e) => arguments[1].some((c) => e.classList.contains(c))).map((e) => e.textContent)",
    css,
    classes,
  );

test("code is coloured in both views in the language its fence names", async () => {
  await run.openNew("code.md", CODE, "writing");
  const writing = await until(async () => {
    const found = await coloured(".kb-writing .kb-code span", ["tok-keyword", "tok-string", "tok-comment"]);
    return found.length >= 4 ? found : null;
  }, "the writing view's coloured code");
  for (const piece of ["fn", "let", '"hello"', "// said once"]) assert.ok(writing.includes(piece), `${piece} in ${writing}`);
  assert.deepEqual(await run.texts(".kb-writing .kb-code-language option:checked"), ["Rust", "Shell"]);
  await run.screenshot("code-writing");
  await run.mode("source");
  const source = await until(async () => {
    const found = await coloured(".kb-source .cm-content span", ["tok-keyword", "tok-string", "tok-comment"]);
    return found.includes("fn") && found.includes("// said once") ? found : null;
  }, "the source view's coloured code");
  assert.ok(source.includes('"hello"'), source.join(" | "));
  await run.screenshot("code-source");
});

test("the writing view's picker changes a block's language in the file, and the colours follow", async () => {
  const path = await run.openNew("picked.md", "Intro.\n\n```\ndef twice(x):\n    return 2 * x\n```\n", "writing");
  // Chosen from the page: a click would open the toolkit's own menu over the window.
  await run.script(
    `const picker = document.querySelector(".kb-writing .kb-code-language");
     picker.focus();
     picker.value = "python";
     picker.dispatchEvent(new Event("change", { bubbles: true }));`,
  );
  await until(async () => (await coloured(".kb-writing .kb-code span", ["tok-keyword"])).includes("def"), "the Python colours");
  await run.save();
  assert.equal(readFileSync(path, "utf8"), "Intro.\n\n```python\ndef twice(x):\n    return 2 * x\n```\n");
});

test("a long document shows its start at once in the writing view, then all of it, editable", async () => {
  const paragraph = (index) => `Paragraph ${index} of a long document, with *emphasis* and \`code\` in it.`;
  const text = Array.from({ length: 60_000 }, (_, index) => paragraph(index)).join("\n\n");
  const path = run.file("long.md", text);
  await run.configure({ mode: "source" });
  await run.open(path);
  await run.editable("source");
  // Watched from the click on: the first paragraph shown while the view is still busy.
  await run.script(
    `window.seen = null;
     new MutationObserver((_, observer) => {
       const view = document.querySelector(".kb-writing .ProseMirror");
       if (!view?.querySelector("p")) return;
       observer.disconnect();
       window.seen = { busy: view.getAttribute("aria-busy"), editable: view.contentEditable, first: view.querySelector("p").textContent };
     }).observe(document.body, { subtree: true, childList: true });`,
  );
  await run.press(".kb-modes button:nth-of-type(1)");
  const seen = await until(() => run.script("return window.seen"), "the first paint");
  assert.deepEqual(seen, {
    busy: "true",
    editable: "false",
    first: "Paragraph 0 of a long document, with emphasis and code in it.",
  });
  await run.editable("writing");
  await run.screenshot("long-writing");
  await run.typeAtEnd("writing", " The end.");
  await run.save();
  assert.equal(readFileSync(path, "utf8"), `${text} The end.`);
  // The end of the text is there in the view too.
  await (await run.editable("writing")).sendKeys(Key.chord(Key.CONTROL, Key.END));
  const last = await run.script("return [...document.querySelectorAll('.kb-writing .ProseMirror p')].at(-1)?.textContent");
  assert.equal(last, "Paragraph 59999 of a long document, with emphasis and code in it. The end.");
});

test("a diagram's block is drawn below its code in the writing view, and one that fails says why", async () => {
  const text = ["```mermaid", "graph TD", "  Draft --> Review", "  Review --> Publish", "```", "", "```mermaid", "graph TD", "  Draft -->", "```", ""].join(
    "\n",
  );
  await run.openNew("diagrams.md", text, "writing");
  const labels = await until(async () => {
    const found = await run.script("return [...document.querySelectorAll('.kb-writing .kb-diagram svg')].map((svg) => svg.textContent)");
    return found.length === 1 ? found : null;
  }, "the drawn diagram");
  for (const label of ["Draft", "Review", "Publish"]) assert.ok(labels[0].includes(label), labels[0]);
  const errors = await until(async () => {
    const found = await run.texts(".kb-writing .kb-diagram-error");
    return found.length === 1 ? found : null;
  }, "the diagram's error");
  assert.match(errors[0], /\S/);
  // The error stands under the failing block's code.
  assert.equal(await run.script("return document.querySelector('.kb-diagram-error').previousElementSibling.tagName"), "PRE");
  await run.screenshot("code-diagrams");
});
