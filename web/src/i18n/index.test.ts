import { describe, expect, it } from "vitest";
import { lookup, t, useLanguage } from "./index";

describe("the current language", () => {
  it.each([
    ["ar", "rtl", "حفظ"],
    ["zh-TW", "ltr", "儲存"],
    ["en", "ltr", "Save"],
  ])("%s sets the page's direction to %s and its texts", async (language, dir, save) => {
    const root = { lang: "", dir: "" } as HTMLElement;
    await useLanguage(language as "en", root);
    expect([root.lang, root.dir, t("ui.save")]).toEqual([language, dir, save]);
  });

  it("fills placeholders, and shows a key without a text as itself", async () => {
    await useLanguage("en", { lang: "", dir: "" } as HTMLElement);
    expect(t("ui.saveChanges", { name: "a.md" })).toBe("Save the changes to “a.md”?");
    expect(t("ui.nothing")).toBe("ui.nothing");
    expect(lookup("toString")).toBeUndefined();
  });
});
