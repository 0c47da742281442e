// Code blocks in the real application: code coloured in both views in the language its
// fence names, the writing view's picker changing that language in the file, and diagrams
// drawn from their blocks. Screenshots go to the output folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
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
