import { describe, expect, it } from "vitest";
import { writingSheet } from "./sheet";

// The engine's prettier wrapping ended the page's process on lines of inline code, so no
// sheet asks for it: not even for the languages whose table entry wants it.
describe("writingSheet", () => {
  it.each(["en", "de", "fr", "es", "pt-BR", "ru", "tr", "id", "ms", "vi"])("[%s] leaves the line wrapping as it is", (tag) => {
    expect(writingSheet(".ProseMirror", tag, 2)).not.toContain("text-wrap");
  });
});
