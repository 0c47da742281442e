// The real application end to end: what a writer does with a file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { Session } from "./app.js";

const BOM = "\uFEFF";

test("typing in each view and saving keeps the file's other bytes, its CRLF and its BOM", async () => {
  const session = await Session.start();
  try {
    const cases = [
      // [view, file bytes, typed at the end, bytes after saving]
      // A line typed in the source view ends as the file's other lines do.
      ["source", "# Title\n\nBody", "\ntail", "# Title\n\nBody\ntail"],
      ["source", `${BOM}# Title\r\n\r\nBody`, "\ntail", `${BOM}# Title\r\n\r\nBody\r\ntail`],
      ["writing", "# Title\n\nBody\n", " more", "# Title\n\nBody more\n"],
      // The untouched blocks keep their own spelling ("*" items, "Title\n===" heading).
      [
        "writing",
        `${BOM}Title\r\n===\r\n\r\n* starred  item\r\n\r\nBody\r\n`,
        " more",
        `${BOM}Title\r\n===\r\n\r\n* starred  item\r\n\r\nBody more\r\n`,
      ],
    ];
    for (const [index, [view, bytes, typed, expected]] of cases.entries()) {
      const path = session.file(`case-${index}.md`, bytes);
      await session.open(path);
      await session.mode(view);
      await session.typeAtEnd(view, typed);
      await session.untilSaved(false);
      await session.save();
      assert.equal(readFileSync(path, "utf8"), expected, `${view}: ${JSON.stringify(bytes)}`);
    }
  } finally {
    await session.end();
  }
});
