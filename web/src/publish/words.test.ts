import { afterEach, describe, expect, it } from "vitest";
import { useLanguage } from "../i18n";
import type { Check } from "../services/replies";
import { checkText, lossText } from "./words";

const root = { lang: "", dir: "" } as HTMLElement;

afterEach(async () => {
  await useLanguage("en", root);
});

describe("the checks in words", () => {
  it.each<[Check, string]>([
    [{ kind: "titleLength", level: "warning", value: 80, limit: 64 }, "The title has 80 characters; the destination takes 64."],
    [{ kind: "digest", level: "info", value: 12, limit: 120, text: "A short trip." }, "Suggested summary (12 of 120 characters): \u2068A short trip.\u2069"],
    [{ kind: "images", level: "info", value: 3, limit: 2_621_440 }, "Pictures: 3, 2.5 MB in all."],
    [{ kind: "imageBytes", level: "warning", value: 2, limit: 10_485_760 }, "Pictures larger than 10 MB: 2"],
    [
      { kind: "imageType", level: "info", value: 0, limit: null, number: 4, text: "WebP" },
      "Picture 4 is a \u2068WebP\u2069 file, which the destination may refuse.",
    ],
    [{ kind: "externalLinksNotes", level: "info", value: 1000, limit: null }, "Links that become notes at the end: 1,000"],
    [{ kind: "size", level: "info", value: 1536, limit: null }, "Size of the copy: 1.5 kB"],
    [{ kind: "size", level: "warning", value: 3_145_728, limit: 2_097_152 }, "The copy is 3 MB, more than the 2 MB the destination takes."],
    [
      { kind: "aiDeclaration", level: "info", value: 0, limit: null },
      "The document holds text written with the assistant: declare AI-generated content when you publish.",
    ],
  ])("%j reads %j", (check, text) => {
    expect(checkText(check)).toBe(text);
  });

  it("writes numbers and sizes the interface language's way", async () => {
    await useLanguage("de", root);
    expect(checkText({ kind: "textLength", level: "warning", value: 25_000, limit: 20_000 })).toBe(
      "Der Text hat 25.000 Zeichen; das Ziel nimmt höchstens 20.000.",
    );
    expect(checkText({ kind: "size", level: "info", value: 1536, limit: null })).toBe("Größe der Kopie: 1,5 kB");
    expect(lossText({ kind: "tablesImage", count: 1200, detail: null })).toBe("Tabellen zu Bildern: 1.200");
  });
});
