// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { aiSettings, loadCatalog } from "../ai/settings";
import { useBridge } from "../services/bridge";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore, settle } from "../testing/fake-core";
import SettingsDialog from "./dialog";
import { closeSettings, openSettings } from "./store";

let core: FakeCore;
// The page's requests queue one after another: a change takes a few turns to come back.
const settled = async () => {
  await settle();
  await settle();
};
// On a busy machine the turns a change takes can outnumber those of `settled`.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 10_000 });
let root: HTMLElement;

beforeEach(async () => {
  core = new FakeCore();
  useBridge(core);
  loaded(DEFAULT_SETTINGS);
  aiSettings.value = null;
  root = document.createElement("div");
  document.body.append(root);
  openSettings("ai");
  render(<SettingsDialog />, root);
  await settled();
});

afterEach(() => {
  closeSettings();
  render(null, root);
  root.remove();
});

const field = (selector: string) => {
  const found = root.querySelector<HTMLInputElement | HTMLSelectElement>(selector);
  if (!found) throw new Error(selector);
  return found;
};

async function enter(selector: string, value: string | boolean): Promise<void> {
  const input = field(selector);
  if (typeof value === "boolean") (input as HTMLInputElement).checked = value;
  else input.value = value;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  await settled();
}

describe("the assistant's settings", () => {
  it.each([
    ["#kb-ai-key", "sk-secret-1234", () => core.keys.get("openai"), "hasKey"],
    ["#kb-ai-proxy-password", "hunter2", () => core.proxyPassword, "hasProxyPassword"],
  ])("send %s to the core and never show it again", async (selector, secret, stored, flag) => {
    if (selector === "#kb-ai-proxy-password") await enter("#kb-ai-proxy-mode", "custom");
    await enter(selector, secret);
    expect(stored()).toBe(secret);
    expect(field(selector).value).toBe("");
    expect((field(selector) as HTMLInputElement).placeholder).not.toBe("");
    expect(JSON.stringify(aiSettings.value)).not.toContain(secret);
    expect(root.innerHTML).not.toContain(secret);
    expect(core.requests("aiSettings").length + core.requests("configureAi").length).toBeGreaterThan(0);
    expect(JSON.stringify(aiSettings.value?.[flag as "hasKey"])).not.toBe(JSON.stringify({}));
  });

  it("removes a stored key, and leaves the keys alone on other changes", async () => {
    await enter("#kb-ai-key", "sk-1");
    await enter("#kb-ai-enabled", true);
    expect(core.requests("configureAi").at(-1)).not.toHaveProperty("key");
    expect(core.keys.get("openai")).toBe("sk-1");
    (root.querySelector("#kb-ai-key + button") as HTMLButtonElement).click();
    await settled();
    expect(core.keys.has("openai")).toBe(false);
    expect(aiSettings.value?.hasKey).toEqual({});
  });

  it("offers the catalogue's models of the provider, and an address and a typed model for a custom one", async () => {
    core.aiCatalog = {
      version: 2,
      updated: "2026-02-01",
      providers: {
        openai: {
          models: [
            { id: "m-new", name: "New", recommended: true, status: "ok", context: 1 },
            { id: "m-old", name: "Old", recommended: false, status: "deprecated", replacement: "m-new", context: 1 },
            { id: "m-gone", name: "Gone", recommended: false, status: "disabled", context: 1 },
          ],
        },
      },
    };
    await loadCatalog();
    await settled();
    const options = [...root.querySelectorAll("#kb-ai-model option")].map((o) => o.textContent);
    expect(options).toEqual(["—", "New", "Old (being retired)"]);
    await enter("#kb-ai-model", "m-new");
    expect(core.ai.model).toBe("m-new");
    await enter("#kb-ai-provider", "custom");
    expect(core.ai).toMatchObject({ provider: "custom", model: "" });
    await enter("#kb-ai-base-url", " http://127.0.0.1:8080/v1 ");
    await enter("#kb-ai-model", "local-model");
    expect(core.ai).toMatchObject({ customBaseUrl: "http://127.0.0.1:8080/v1", model: "local-model" });
  });

  it("tells the outcome of both connection tests, a failure in words", async () => {
    const [key, proxy] = [...root.querySelectorAll<HTMLButtonElement>(".kb-ai-settings > .kb-settings-actions button")];
    key?.click();
    await settled();
    expect(root.querySelector(".kb-ai-settings [role=alert]")?.textContent).toBe("Enter an API key for this provider in the AI settings.");
    proxy?.click();
    await settled();
    expect(root.querySelector(".kb-ai-settings [role=status]")?.textContent).toBe("The proxy answered in 12 ms.");
  });

  it("stores a renamed shipped action as a change, and the writer's own action whole", async () => {
    await enter("[data-action=polish] input[type=text]", "Shine");
    await eventually(() => expect(core.ai.actions).toEqual([{ id: "polish", builtin: true, name: "Shine" }]));
    (root.querySelector(".kb-ai-settings fieldset:last-of-type .kb-settings-actions button") as HTMLButtonElement).click();
    await eventually(() => expect(core.ai.actions[1]).toMatchObject({ id: "custom-1", builtin: false, output: "replace", showInBar: true }));
    await enter("[data-action=custom-1] input[type=text]", "  ");
    await eventually(() => {
      expect(root.querySelector(".kb-ai-settings [role=alert]")?.textContent).toBe("Required: Action name");
      expect(field("[data-action=custom-1] input[type=text]").value).toBe(core.ai.actions[1]?.name);
    });
  });

  it("keeps a refused base address in its field with the refusal until it is mended", async () => {
    await enter("#kb-ai-provider", "custom");
    await enter("#kb-ai-base-url", "ftp://models.example");
    expect(field("#kb-ai-base-url").value).toBe("ftp://models.example");
    expect(field("#kb-ai-base-url").getAttribute("aria-invalid")).toBe("true");
    expect(root.querySelector("#kb-ai-base-url-refusal")?.textContent).toMatch(/^The base URL must use http or https/);
    expect(core.ai.customBaseUrl).toBe("");
    await enter("#kb-ai-base-url", "https://models.example/v1");
    expect(root.querySelector("#kb-ai-base-url-refusal")).toBeNull();
    expect(core.ai.customBaseUrl).toBe("https://models.example/v1");
  });

  it("says whether a key is stored, and that it is being stored meanwhile", async () => {
    const state = () => root.querySelector("#kb-ai-key-state")?.textContent;
    expect(state()).toBe("No key is stored.");
    const input = field("#kb-ai-key");
    input.value = "sk-secret";
    input.dispatchEvent(new Event("change", { bubbles: true }));
    await Promise.resolve();
    expect(state()).toBe("Storing the key in the system keyring… It may ask for its password.");
    expect(field("#kb-ai-key").disabled).toBe(true);
    await settled();
    expect(state()).toBe("A key is stored in the system keyring.");
    expect(field("#kb-ai-key").disabled).toBe(false);
  });
});
