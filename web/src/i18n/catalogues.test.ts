import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { placeholders } from "./format";
import english from "./catalogues/en";
import { LANGUAGES, resolveLanguage } from "./index";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../../..");

function files(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? files(full) : [full];
  });
}

// The keys a source tree names; the page's tests and their fake core are left out, as
// they name keys that must not exist.
function keysIn(folder: string, extensions: RegExp): Set<string> {
  const keys = new Set<string>();
  for (const file of files(folder)) {
    if (!extensions.test(file) || /\.test\.tsx?$/.test(file) || file.includes(`${path.sep}testing${path.sep}`)) continue;
    for (const match of readFileSync(file, "utf8").matchAll(/"((?:backend|ui)\.[A-Za-z0-9_]+)"/g)) keys.add(match[1] as string);
  }
  return keys;
}

const catalogues = await Promise.all(
  LANGUAGES.map(async (language) => [language, (await import(`./catalogues/${language}.ts`)).default as Record<string, string>] as const),
);
const named = new Set([...keysIn(path.join(repository, "core/src"), /\.(cpp|h)$/), ...keysIn(path.join(repository, "web/src"), /\.tsx?$/)]);
// The start that a family of keys shares, which code checks names against, is not a key.
const PREFIXES = new Set(["ui.publish"]);
for (const prefix of PREFIXES) named.delete(prefix);

describe("the catalogues", () => {
  it("find keys in the core and the page", () => {
    expect(named.has("backend.closed")).toBe(true);
    expect(named.has("ui.saveChanges")).toBe(true);
  });

  it.each(catalogues)("%s holds every key named in the sources, with the English placeholders", (_language, texts) => {
    for (const key of named) expect(Object.hasOwn(texts, key), key).toBe(true);
    expect(Object.keys(texts).sort()).toEqual(Object.keys(english).sort());
    for (const [key, text] of Object.entries(texts)) {
      expect(placeholders(text).sort(), key).toEqual(placeholders(english[key as keyof typeof english]).sort());
      expect(text.trim(), key).not.toBe("");
    }
  });

  it.each([
    ["backend.invalid", "Invalid value: {{subject}}"],
    ["backend.required", "Required: {{subject}}"],
    ["backend.limit", "{{subject}}: maximum {{limit}}."],
    ["backend.failed", "{{subject}} failed: {{detail}}"],
    ["backend.readFailed", "Could not read {{subject}}."],
    ["backend.timedOut", "{{subject}} timed out."],
    ["backend.ioFailure", "Could not complete {{operation}} for “{{path}}”: {{detail}}"],
    ["backend.path", "File path"],
    ["backend.settings", "Settings"],
    ["backend.window", "Window"],
    ["backend.depth", "Nesting depth"],
    ["backend.fileSize", "File size"],
    ["backend.editRange", "Edit range"],
    ["backend.imageFormats", "Supported image formats: PNG, JPEG, GIF and WebP."],
    ["backend.nameTaken", "A file named “{{name}}” already exists here."],
    ["backend.notText", "“{{name}}” is not a text file, so it cannot be opened."],
    ["backend.relativeImages", "Save the document first to resolve relative image paths."],
    ["backend.searchLength", "Enter between 1 and 4,096 characters to search."],
    ["ui.dropBinary", "This file is not text."],
    ["ui.dropTooLarge", "File exceeds 256 KiB"],
    ["ui.imageLimit", "Image exceeds 8 MiB"],
    ["ui.errorOtherWindow", "This file is already open in another window."],
    ["ui.themeCopyName", "Copy of {{name}}"],
  ])("English %s reads as given", (key, text) => {
    expect(english[key as keyof typeof english]).toBe(text);
  });
});

describe("resolveLanguage", () => {
  it.each([
    ["auto", ["zh-Hans-CN"], "zh-CN"],
    ["auto", ["zh-Hant"], "zh-TW"],
    ["auto", ["zh-HK"], "zh-TW"],
    ["auto", ["zh"], "zh-CN"],
    ["auto", ["pt-PT"], "pt-BR"],
    ["auto", ["nl-NL", "de-AT"], "de"],
    ["auto", ["nl"], "en"],
    ["auto", [], "en"],
    ["ar", ["en-US"], "ar"],
    ["pt-BR", [], "pt-BR"],
    ["xx", [], "en"],
  ])("%s with the system's %j is %s", (setting, system, language) => {
    expect(resolveLanguage(setting, system)).toBe(language);
  });
});
