// @vitest-environment happy-dom
import { render } from "preact";
import { expect, it, vi } from "vitest";
import { useBridge } from "../services/bridge";
import { setUp } from "../shell/feature";
import { Frame } from "../shell/frame";
import { loaded } from "../stores/settings";
import { DEFAULT_SETTINGS, FakeCore } from "../testing/fake-core";
import { SettingsButton } from "./button";
import { SettingsHost } from "./host";

it("the frame's settings button loads the dialog and opens it", async () => {
  useBridge(new FakeCore());
  loaded(DEFAULT_SETTINGS);
  setUp([{ hosts: [SettingsHost], frame: { end: SettingsButton } }]);
  const root = document.createElement("div");
  document.body.append(root);
  render(<Frame />, root);
  [...root.querySelectorAll<HTMLButtonElement>(".kb-actions > button")].find((b) => b.textContent === "Settings")?.click();
  // The dialog's module is loaded on first use, which on a busy machine takes seconds.
  await vi.waitFor(() => expect(root.querySelector(".kb-settings [role=tab][aria-selected=true]")?.textContent).toBe("General"), { timeout: 30_000 });
  render(null, root);
});
