// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import type { Settings } from "../services/requests.gen";
import { loaded, settings } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, settle } from "../testing/fake-core";
import { lookOf } from "./dialog";
import { isDue, offerOnboarding } from "./start";

let core: FakeCore;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  loaded(DEFAULT_SETTINGS);
});

afterEach(() => {
  document.querySelector(".kb-onboarding-host")?.remove();
});

const dialog = () => document.querySelector(".kb-onboarding");
const button = (label: string) => [...document.querySelectorAll<HTMLButtonElement>(".kb-onboarding button")].find((b) => b.textContent === label);
const look = (value: string) => document.querySelector<HTMLInputElement>(`.kb-onboarding input[value="${value}"]`);

// Starts a window as the page does: the record read, then the onboarding offered; once
// shown, it has asked whether Kimbet opens Markdown files.
async function start(record: Settings = core.settings ?? DEFAULT_SETTINGS): Promise<boolean> {
  loaded(record);
  const asked = core.requests("defaultApp").length;
  const shown = await offerOnboarding(record);
  if (shown) await vi.waitFor(() => expect(core.requests("defaultApp").length).toBeGreaterThan(asked));
  await settle();
  return shown;
}

describe("whether the onboarding is due", () => {
  it.each([
    [true, false, true],
    [true, true, false],
    [false, false, false],
    [false, true, false],
  ])("first run %s, theme chosen %s: %s", (firstRun, themeChosen, due) => {
    expect(isDue(firstRun, { themeChosen })).toBe(due);
  });
});

describe("the onboarding", () => {
  it("shows at the first start with statistics on and the light look, and makes the default-app offer", async () => {
    expect(await start()).toBe(true);
    expect(dialog()?.querySelector("h2")?.textContent).toBe("Welcome to Kimbet");
    expect(document.querySelector<HTMLInputElement>("#kb-onboarding-telemetry")?.checked).toBe(true);
    expect(dialog()?.textContent).toContain("Never what you write");
    expect(look("light")?.checked).toBe(true);
    expect(button("Make default")).toBeDefined();
  });

  it("takes each choice as it is made", async () => {
    await start();
    look("dark")?.click();
    await settle();
    expect(core.settings).toMatchObject({ theme: "night", themeChosen: true });
    document.querySelector<HTMLInputElement>("#kb-onboarding-telemetry")?.click();
    await settle();
    expect(core.settings?.telemetry).toBe(false);
    const language = document.querySelector<HTMLSelectElement>("#kb-onboarding-language")!;
    language.value = "de";
    language.dispatchEvent(new Event("change"));
    await settle();
    expect(core.settings?.language).toBe("de");
    expect(settings.value?.language).toBe("de");
  });

  it("claims Markdown files when asked", async () => {
    core.defaultApp = [
      { supported: true, isDefault: false, textDefault: false, refused: false },
      { supported: true, isDefault: true, textDefault: false, refused: false },
    ];
    await start();
    button("Make default")?.click();
    await settle();
    expect(core.requests("setDefaultApp")).toHaveLength(1);
    expect(dialog()?.textContent).toContain("Kimbet opens Markdown files.");
    expect(button("Make default")).toBeUndefined();
  });

  it("shows once: ending it keeps what it shows, and no later window or start shows it again", async () => {
    await start();
    button("Start writing")?.click();
    await settle();
    expect(dialog()).toBeNull();
    expect(core.settings).toMatchObject({ theme: "paper", telemetry: true, themeChosen: true });
    expect(core.settings?.defaultAppAskedAt).toBeGreaterThan(0);
    // Another window of the same process: the core still says first run.
    expect(await start()).toBe(false);
    // The next start: stored settings.
    core.firstRun = false;
    expect(await start()).toBe(false);
    expect(dialog()).toBeNull();
  });

  it("makes no offer, nor notes one, where Kimbet opens Markdown files already", async () => {
    core.defaultApp = [{ supported: true, isDefault: true, textDefault: false, refused: false }];
    await start();
    expect(button("Make default")).toBeUndefined();
    dialog()?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await settle();
    expect(dialog()).toBeNull();
    expect(core.settings).toMatchObject({ themeChosen: true, defaultAppAskedAt: 0 });
  });
});

describe("the look of a theme", () => {
  const darkOf = (id: string) => (id === "ink" ? true : id === "chalk" ? false : undefined);
  it.each([
    ["paper", "light"],
    ["night", "dark"],
    ["auto", "auto"],
    ["ink", "dark"],
    ["chalk", "light"],
  ])("%s is %s", (id, shown) => {
    expect(lookOf(id, darkOf)).toBe(shown);
  });
});
