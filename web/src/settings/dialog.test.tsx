// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { register, unregister } from "../shell/commands";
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
  ])("records the capture shortcut, letting the one in force go meanwhile (free: %s)", async (free, noted) => {
    core.shortcutFree = free;
    shortcutRegistered.value = null;
    const stop = followShortcut();
    openSettings("general");
    render(<SettingsDialog />, root);
    await settle();
    const asked = () =>
      core.calls.flatMap((call) =>
        call.request?.type === "screenshotShortcut" ? [call.request["accelerator"]] : call.request?.type === "screenshotShortcutHold" ? ["hold"] : [],
      );
    expect(asked()).toEqual(["Control+Alt+S"]);
    const note = () => root.querySelector("#kb-setting-screenshotShortcut ~ p")?.textContent ?? null;
    expect(note()).toBe(noted ? "Not registered: this shortcut does not start a screenshot now" : null);
    const recorder = root.querySelector<HTMLButtonElement>("#kb-setting-screenshotShortcut")!;
    recorder.click();
    await settle();
    expect(asked()).toEqual(["Control+Alt+S", "hold"]);
    const key = (init: KeyboardEventInit) =>
      root.querySelector("#kb-setting-screenshotShortcut")!.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
    // A key without Ctrl or Alt is explained and the recording goes on.
    key({ key: "4", code: "Digit4", shiftKey: true });
    await settle();
    expect(note()).toBe("Hold Ctrl or Alt with the key.");
    key({ key: "p", code: "KeyP", ctrlKey: true, shiftKey: true });
    await settle();
    expect(core.settings?.screenshotShortcut).toBe("Control+Shift+P");
    expect(asked().slice(2)).toContain("Control+Shift+P");
    expect(root.querySelector("#kb-setting-screenshotShortcut")?.textContent).toBe("Control+Shift+P");
    stop();
  });

  it("shows each theme in its own colours, and uses the one chosen", async () => {
    openSettings("appearance");
    render(<SettingsDialog />, root);
    await settle();
    const cards = [...root.querySelectorAll<HTMLButtonElement>(".kb-theme-preview")];
    expect(cards.map((card) => [card.dataset["theme"], card.textContent, card.getAttribute("aria-pressed")])).toEqual([
      ["paper", "AaPaper", "true"],
      ["night", "AaNight", "false"],
    ]);
    cards[1]!.click();
    await settle();
    expect(core.settings).toMatchObject({ theme: "night", themeChosen: true });
    expect(root.querySelector(".kb-theme-preview[aria-pressed=true]")?.getAttribute("data-theme")).toBe("night");
  });

  it("records a command's keys and names the other command they run", async () => {
    register({ id: "test.save", titleKey: "ui.save", binding: "mod+s", run: () => undefined });
    register({ id: "test.saveAs", titleKey: "ui.saveAs", binding: "mod+shift+s", run: () => undefined });
    try {
      openSettings("editor");
      render(<SettingsDialog />, root);
      await settle();
      const recorder = () => root.querySelector<HTMLButtonElement>("#kb-shortcut-test\\.saveAs")!;
      recorder().click();
      await settle();
      expect(recorder().textContent).toBe("Press the keys…");
      // Escape stops the recording and leaves the dialog open.
      recorder().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true }));
      await settle();
      expect(recorder().textContent).toBe("Ctrl+Shift+S");
      recorder().click();
      await settle();
      recorder().dispatchEvent(new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, bubbles: true }));
      await settle();
      expect(core.settings?.shortcuts).toEqual({ "test.saveAs": "mod+s" });
      const row = (id: string) => root.querySelector(`[data-command="${id}"] .kb-shortcut-note`)?.textContent;
      expect(row("test.saveAs")).toBe("The same keys also run: Save");
      expect(row("test.save")).toBe("The same keys also run: Save as");
      // Given back its default, the row keeps the focus on its keys as its button goes disabled.
      root.querySelector<HTMLButtonElement>('[data-command="test.saveAs"] .kb-shortcut-actions button:last-child')!.click();
      await settle();
      expect(core.settings?.shortcuts).toEqual({});
      expect(document.activeElement?.id).toBe("kb-shortcut-test.saveAs");
      expect(row("test.saveAs")).toBeUndefined();
    } finally {
      unregister("test.save");
      unregister("test.saveAs");
    }
  });
});
