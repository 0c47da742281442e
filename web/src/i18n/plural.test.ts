import { afterEach, describe, expect, it } from "vitest";
import { useLanguage } from "./index";
import { formOf, plural } from "./plural";

const root = () => ({ lang: "", dir: "" }) as HTMLElement;

afterEach(() => useLanguage("en", root()));

describe("plural forms", () => {
  it.each([
    ["one: a|other: b", "one", "a"],
    ["one: a|other: b", "few", "b"],
    ["zero: none|one: a|other: b", "zero", "none"],
    ["one: {{count}} line", "two", "one: {{count}} line"],
    ["{{count}} 行", "other", "{{count}} 行"],
    ["a | b", "one", "a | b"],
  ] as const)("%j for %s is %j", (text, category, form) => {
    expect(formOf(text, category)).toBe(form);
  });

  it.each([
    ["en", "ui.lines", 1, "1 line"],
    ["en", "ui.lines", 2, "2 lines"],
    ["en", "ui.words", 0, "0 words"],
    ["en", "ui.words", 1234, "1,234 words"],
    ["fr", "ui.words", 0, "0 mot"],
    ["ru", "ui.lines", 21, "21 строка"],
    ["ru", "ui.lines", 3, "3 строки"],
    ["ru", "ui.lines", 5, "5 строк"],
    ["ar", "ui.lines", 2, "سطران"],
    ["ja", "ui.lines", 1, "1 行"],
  ] as const)("%s %s of %i reads %j", async (language, key, count, text) => {
    await useLanguage(language, root());
    expect(plural(key, count)).toBe(text);
  });
});
