// The shell and the editors name no feature: a feature reaches them only through the
// registries, so that a folder and one line in the list of features add one. The feature
// folders are those the list takes its features' parts from; shell/ is the frame it sets
// them in. Tests are left out: they may put a view together with a real feature.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, posix } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const SRC = dirname(fileURLToPath(import.meta.url));

// The relative modules a file imports, statically, for its side effects, dynamically or to re-export.
function importsOf(text: string): string[] {
  return [...text.matchAll(/(?:\bfrom|\bimport)\s*\(?\s*["'](\.{1,2}\/[^"']*)["']/g)].map((found) => found[1] as string);
}

// Where `specifier`, imported by the file at `file` (both relative to src), points within src.
const target = (file: string, specifier: string) => posix.normalize(posix.join(posix.dirname(file), specifier));

const within = (path: string, folder: string) => path === folder || path.startsWith(`${folder}/`);

// The folders the list of features imports from, shell/ left out.
const featureFolders = [
  ...new Set(importsOf(readFileSync(join(SRC, "features.ts"), "utf8")).map((specifier) => posix.dirname(target("features.ts", specifier)))),
].filter((folder) => folder !== "shell");

// The code files under `folder` of src, tests left out.
function codeUnder(folder: string): string[] {
  return readdirSync(join(SRC, folder), { recursive: true, encoding: "utf8" })
    .map((name) => posix.join(folder, name))
    .filter((path) => /\.tsx?$/.test(path) && !/\.test\.tsx?$/.test(path));
}

describe("the list of features", () => {
  it("takes its parts from the feature folders, the editors' own among them", () => {
    expect(featureFolders).toEqual(
      expect.arrayContaining(["outline", "navigation-strip", "search", "screenshot", "settings", "appearance", "editor/format", "editor/structure"]),
    );
    expect(featureFolders).not.toContain("editor");
  });

  it("is named by no file of the shell or the editors", () => {
    const checked = [...codeUnder("shell"), ...codeUnder("editor")].filter((file) => !featureFolders.some((folder) => within(file, folder)));
    expect(checked).toEqual(expect.arrayContaining(["shell/window.tsx", "editor/source.ts", "editor/rich/view.ts"]));
    const named = checked.flatMap((file) =>
      importsOf(readFileSync(join(SRC, file), "utf8"))
        .filter((specifier) => featureFolders.some((folder) => within(target(file, specifier), folder)))
        .map((specifier) => `${file} imports ${specifier}`),
    );
    expect(named).toEqual([]);
  });
});
