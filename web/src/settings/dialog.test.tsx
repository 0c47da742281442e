// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, settle } from "../testing/fake-core";
import { followShortcut, shortcutRegistered } from "./capture-shortcut";
import SettingsDialog from "./dialog";
import { closeSettings, openSettings } from "./store";

let core: FakeCore;
let root: HTMLElement;

beforeEach(() => {
  core = new FakeCore();
  useBridge(core);
  loaded(DEFAULT_SETTINGS);
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  closeSettings();
  render(null, root);
  root.remove();
});

function type(selector: string, value: string): void {
  const input = root.querySelector<HTMLInputElement>(selector);
  if (!input) throw new Error(selector);
  input.value = value;
  input.dispatchEvent(new Event("change", { bubbles: true }));
}

describe("the settings dialog", () => {
  it("shows a refusal in words and the stored value in the control", async () => {
    openSettings("general");
    render(<SettingsDialog />, root);
    await settle();
    type("#kb-setting-autosaveMs", "0.01");
    await settle();
    expect(root.querySelector("[role=alert]")?.textContent).toBe("Invalid value: Settings");
    expect(root.querySelector<HTMLInputElement>("#kb-setting-autosaveMs")?.value).toBe("1.5");
    type("#kb-setting-autosaveMs", "3");
    await settle();
    expect(root.querySelector("[role=alert]")).toBeNull();
    expect(core.settings?.autosaveMs).toBe(3000);
  });

  it.each([
    ["general", "#kb-setting-telemetry"],
    ["editor", "#kb-setting-selectionToolbar"],
    ["appearance", "#kb-setting-themeDark"],
    ["typography", "#kb-setting-spacing"],
    ["language", "#kb-setting-language"],
  ] as const)("opens the %s panel with its controls", async (panel, control) => {
    openSettings(panel);
    render(<SettingsDialog />, root);
    await settle();
    expect(root.querySelector(`[role=tab][aria-selected=true]`)?.id).toBe(`kb-panel-tab-${panel}`);
    expect(root.querySelector(control)).not.toBeNull();
  });

  it.each([
    [true, false],
    [false, true],
  ])("puts the capture shortcut in force as the core answers (held: %s)", async (free, noted) => {
    core.shortcutFree = free;
    shortcutRegistered.value = null;
    const stop = followShortcut();
    openSettings("general");
    render(<SettingsDialog />, root);
    await settle();
    const asked = () => core.calls.filter((call) => call.request?.type === "screenshotShortcut").map((call) => call.request?.["accelerator"]);
    expect(asked()).toEqual(["Control+Alt+S"]);
    const note = root.querySelector("#kb-setting-screenshotShortcut + p");
    expect(note?.textContent ?? null).toBe(noted ? "Not registered: this shortcut does not start a screenshot now" : null);
    type("#kb-setting-screenshotShortcut", "Super+Shift+4");
    await settle();
    expect(asked()).toEqual(["Control+Alt+S", "Super+Shift+4"]);
    stop();
  });
});
