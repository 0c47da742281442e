// Every HWPX package the core's suite wrote (core/tests/hwpx/readers_test.cpp) opened by
// @ssabrojs/hwpxjs: each one loads, and its text holds the lines written beside it, in order.
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";

import { hwpxText, squeezed } from "./hwpx.js";

const folder = process.env.KIMBET_HWPX_OUTPUT;

test("the reader finds the text of every package the suite wrote", async () => {
  assert.ok(folder, "KIMBET_HWPX_OUTPUT names the suite's folder");
  const packages = (await readdir(folder)).filter((name) => name.endsWith(".hwpx"));
  assert.ok(packages.length >= 6, `packages: ${packages.join(", ")}`);
  for (const name of packages) {
    const text = squeezed(await hwpxText(join(folder, name)));
    const expected = (await readFile(join(folder, name.replace(/\.hwpx$/, ".expected")), "utf8")).split("\n").filter((line) => line !== "");
    let at = 0;
    for (const line of expected) {
      const found = text.indexOf(squeezed(line), at);
      assert.ok(found >= 0, `${name}: "${line}" after ${at} in ${text}`);
      at = found + squeezed(line).length;
    }
  }
});
