// Every package the Node tools install (the front end's, the window tests', the publishing
// benchmark's) declares Node versions ("engines") that take in Debian 12's Node and the newer
// ones, and comes from the npm registry by name, version and checksum.
// Run: node --test core/tests/node_engines/node_engines.test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";

const root = new URL("../../../", import.meta.url);
const locks = ["web", "core/tests/gui", "core/bench/juice"];
// Debian 12's, Debian 13's, and the first of the 22 line.
const nodes = ["18.20.4", "20.19.2", "22.0.0"];

// A version as its three numbers; a part left out or written x, X or * is null, and so is
// every part after it.
function parts(text) {
  const numbers = [];
  for (const part of text.replace(/^[v=]/, "").split(/[.+-]/).slice(0, 3)) {
    if (!/^\d+$/.test(part)) break;
    numbers.push(Number(part));
  }
  return numbers;
}

const filled = (numbers) => [0, 1, 2].map((i) => numbers[i] ?? 0);
// The first version past every one the given parts name: 18 → 19.0.0, 18.20 → 18.21.0.
const past = (numbers) => filled(numbers.map((n, i) => (i === numbers.length - 1 ? n + 1 : n)));
const before = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];

// The versions one comparator lets in, as [lowest, first past] (null: no bound), or null for
// none at all.
function bounds(operator, text) {
  const given = parts(text);
  if (given.length === 0) return operator === "<" || operator === ">" ? null : [null, null];
  switch (operator) {
    case ">=":
      return [filled(given), null];
    case ">":
      return [past(given), null];
    case "<=":
      return [null, past(given)];
    case "<":
      return [null, filled(given)];
    case "~":
      return [filled(given), past(given.slice(0, Math.min(given.length, 2)))];
    case "^": {
      const first = given.findIndex((n, i) => n > 0 || i === given.length - 1);
      return [filled(given), past(given.slice(0, first + 1))];
    }
    default:
      return [filled(given), past(given)];
  }
}

// Whether version `version` is in `range`, read as npm reads a range: sets joined by "||",
// each a hyphen range "a - b" or comparators that must all hold.
function satisfies(version, range) {
  const v = filled(parts(version));
  return range.split("||").some((set) => {
    const normal = set.trim().replace(/(>=|<=|>|<|=|\^|~>?)\s+/g, "$1");
    const hyphen = normal.match(/^(\S+)\s+-\s+(\S+)$/);
    const comparators = hyphen
      ? [bounds(">=", hyphen[1]), [null, past(parts(hyphen[2]))]]
      : normal
          .split(/\s+/)
          .filter(Boolean)
          .map((c) => {
            const [, operator, text] = c.match(/^(>=|<=|>|<|=|\^|~>?)?(.*)$/);
            return bounds((operator ?? "").replace("~>", "~"), text);
          });
    return comparators.every((b) => b !== null && (b[0] === null || before(v, b[0]) >= 0) && (b[1] === null || before(v, b[1]) < 0));
  });
}

describe("a range of versions", () => {
  const cases = [
    [">=18", "18.0.0", true],
    [">= 18", "17.9.9", false],
    [">=18.20", "18.20.4", true],
    [">=18.20.5", "18.20.4", false],
    [">18", "18.9.0", false],
    [">18", "19.0.0", true],
    ["<18", "18.0.0", false],
    ["<=18", "18.9.0", true],
    ["^20.19.0 || >=22.12.0", "18.20.4", false],
    ["^20.19.0 || >=22.12.0", "20.19.2", true],
    ["^20.19.0 || >=22.12.0", "22.0.0", false],
    ["^18.0.0 || ^20.0.0 || >=22.0.0", "18.20.4", true],
    ["^0.10", "0.11.0", false],
    ["^0.0.3", "0.0.4", false],
    ["~14.21", "14.22.0", false],
    ["14.x", "14.21.3", true],
    ["*", "18.20.4", true],
    ["", "18.20.4", true],
    ["16 - 18", "18.20.4", true],
    ["16 - 18.19", "18.20.4", false],
    [">=16 <18", "18.0.0", false],
  ];
  for (const [range, version, expected] of cases) {
    it(`${JSON.stringify(range)} ${expected ? "takes in" : "leaves out"} ${version}`, () => {
      assert.equal(satisfies(version, range), expected);
    });
  }
});

for (const folder of locks) {
  describe(`${folder}/package-lock.json`, () => {
    const lock = JSON.parse(readFileSync(new URL(`${folder}/package-lock.json`, root), "utf8"));
    const packages = Object.entries(lock.packages);

    for (const node of nodes) {
      it(`holds only packages that run on Node ${node}`, () => {
        const refused = packages
          .filter(([, p]) => p.engines?.node !== undefined && !satisfies(node, p.engines.node))
          .map(([path, p]) => `${path || "(the folder's own package.json)"} ${p.version ?? ""} wants node ${p.engines.node}`);
        assert.deepEqual(refused, []);
      });
    }

    it("holds only packages of the npm registry, each with its checksum", () => {
      const elsewhere = packages
        .filter(
          ([path, p]) => path !== "" && !(p.version && p.integrity && (p.resolved ?? "https://registry.npmjs.org/").startsWith("https://registry.npmjs.org/")),
        )
        .map(([path]) => path);
      assert.deepEqual(elsewhere, []);
    });
  });
}
