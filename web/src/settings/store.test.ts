import { beforeEach, describe, expect, it } from "vitest";
import { lookup } from "../i18n";
import { useBridge } from "../services/bridge";
import { errorText } from "../services/errors";
import type { Settings } from "../services/requests.gen";
import { loaded, settings } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, settle } from "../testing/fake-core";
import { fieldChange, PANELS, type Field } from "./fields";
import { chooseTheme, duplicateShown, redraws, refusal, setField, setShortcut } from "./store";

let core: FakeCore;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  loaded(DEFAULT_SETTINGS);
  refusal.value = null;
});

const field = (key: string): Field => {
  const found = PANELS.flatMap((panel) => panel.fields).find((f) => f.key === key);
  if (!found) throw new Error(key);
  return found;
};

const lastSent = () => core.requests("configure").at(-1)?.["settings"] as Settings;

describe("the settings panels", () => {
  it("let the writer change every field of the record, or set it where its choice is made", () => {
    const inPanels = PANELS.flatMap((panel) => panel.fields.flatMap((f) => ("chosen" in f && f.chosen ? [f.key, f.chosen] : [f.key])));
    // The theme section, the shortcut list, the default-app offer and the export dialog.
    const elsewhere = ["theme", "themeLight", "themeDark", "themeChosen", "shortcuts", "defaultAppAskedAt", "exportTemplates", "exportVertical"];
    expect([...inPanels, ...elsewhere].sort()).toEqual(Object.keys(DEFAULT_SETTINGS).sort());
    expect(new Set(inPanels).size).toBe(inPanels.length);
  });

  it.each([
    ["autosave", false, { autosave: false }],
    // The delay is shown in seconds and stored in milliseconds.
    ["autosaveMs", "2", { autosaveMs: 2000 }],
    ["autosaveMs", " 1.5 ", { autosaveMs: 1500 }],
    ["autosaveMs", "", null],
    ["autosaveMs", "-1", null],
    ["autosaveMs", "2e3", null],
    // The line length's slider starts at no limit, just below the shortest line.
    ["measure", "59", { measure: 0 }],
    ["measure", "60", { measure: 60 }],
    ["displayZoom", "150", { displayZoom: 150 }],
    ["spacing", "5", { spacing: 5, spacingChosen: true }],
    ["headingRules", true, { headingRules: true, headingRulesChosen: true }],
    ["writingFont", "noto-serif", { writingFont: "noto-serif" }],
    ["screenshotShortcut", "Control+Shift+P", { screenshotShortcut: "Control+Shift+P" }],
  ])("%s set to %j changes %j", (key, value, fields) => {
    expect(fieldChange(field(key), value)).toEqual(fields);
  });
});

describe("a change from the dialog", () => {
  it("sends the whole record, chosen flags with their values", async () => {
    await setField(field("spacing"), "6");
    expect(lastSent()).toEqual({ ...DEFAULT_SETTINGS, spacing: 6, spacingChosen: true });
    await chooseTheme("themeDark", "mine");
    expect(lastSent()).toEqual({ ...DEFAULT_SETTINGS, spacing: 6, spacingChosen: true, themeDark: "mine", themeChosen: true });
  });

  it.each([
    ["autosaveMs", "0.4", "Invalid value: Settings"],
    ["autosaveMs", "60.5", "Invalid value: Settings"],
    ["language", "xx", "Invalid value: Language"],
  ])("refused (%s %s) shows the refusal and the stored value again", async (key, value, text) => {
    const before = redraws.value;
    await setField(field(key), value);
    expect(errorText(refusal.value, lookup)).toBe(text);
    expect(settings.value).toEqual(DEFAULT_SETTINGS);
    expect(core.settings).toBeNull();
    expect(redraws.value).toBe(before + 1);
  });

  it("clears the refusal once a change is accepted", async () => {
    await setField(field("autosaveMs"), "0.01");
    await setField(field("autosaveMs"), "2");
    expect(refusal.value).toBeNull();
    expect(core.settings?.autosaveMs).toBe(2000);
  });

  it("sends nothing for a number that is not whole, and draws the control again", async () => {
    const before = redraws.value;
    await setField(field("displayZoom"), "12a");
    expect(core.requests("configure")).toEqual([]);
    expect(redraws.value).toBe(before + 1);
  });

  it("keeps a later change when an earlier one is refused meanwhile", async () => {
    core.hold("configure");
    const refused = setField(field("autosaveMs"), "0.1");
    const accepted = setField(field("typewriter"), true);
    await settle();
    core.release("configure");
    await Promise.all([refused, accepted]);
    expect(settings.value).toEqual({ ...DEFAULT_SETTINGS, typewriter: true });
    expect(core.settings).toEqual({ ...DEFAULT_SETTINGS, typewriter: true });
  });
});

describe("shortcuts", () => {
  it.each([
    ["a binding sets it", "mod+shift+k", { "file.save": "mod+shift+k" }],
    ["null takes it away", null, { "file.save": null }],
    ["undefined gives the default back", undefined, {}],
  ])("%s", async (_case, binding, shortcuts) => {
    loaded({ ...DEFAULT_SETTINGS, shortcuts: { "file.save": "mod+alt+s" } });
    await setShortcut("file.save", binding);
    expect(lastSent().shortcuts).toEqual(shortcuts);
  });
});

describe("duplicating the theme on screen", () => {
  it("copies the palette under a copy's name and uses the copy", async () => {
    const palette: Record<string, string> = { "--kb-bg": " #f5f4f0", "--kb-text": "#26241f" };
    const style = { getPropertyValue: (name: string) => palette[name] ?? "" };
    await duplicateShown("Paper", style);
    await duplicateShown("Paper", style);
    expect(core.requests("duplicateTheme")).toEqual([
      { type: "duplicateTheme", name: "Copy of Paper", tokens: { "kb-bg": "#f5f4f0", "kb-text": "#26241f" } },
      { type: "duplicateTheme", name: "Copy of Paper", tokens: { "kb-bg": "#f5f4f0", "kb-text": "#26241f" } },
    ]);
    expect(core.settings).toMatchObject({ theme: "Copy-of-Paper-2", themeChosen: true });
  });
});
