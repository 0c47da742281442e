// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { useBridge } from "../services/bridge";
import { copy, paste } from "./edit";

// The shell's clipboard: what the page wrote to it, and what it holds for a paste.
function clipboard(holds: string) {
  const written: string[] = [];
  useBridge({
    label: "main",
    async invoke(cmd, payload) {
      const args = (payload as { args: Record<string, string> }).args;
      if (cmd === "plugin:clipboard-manager|write_text") written.push(args.text ?? "");
      return cmd === "plugin:clipboard-manager|read_text" ? holds : null;
    },
  });
  return written;
}

function field(value: string, from: number, to: number): HTMLInputElement {
  document.body.replaceChildren();
  const input = document.createElement("input");
  input.value = value;
  document.body.append(input);
  input.focus();
  input.setSelectionRange(from, to);
  return input;
}

describe("the Edit menu in a text field", () => {
  it.each([
    ["copies the selection", false, "alpha beta", "alpha beta"],
    ["cuts the selection", true, "alpha beta", "alpha "],
  ])("%s through the shell's clipboard", async (_, cut, value, left) => {
    const written = clipboard("");
    const input = field(value, 6, 10);
    await copy(cut);
    expect([written, input.value]).toEqual([["beta"], left]);
  });

  it("copies nothing without a selection", async () => {
    const written = clipboard("");
    field("alpha", 2, 2);
    await copy(false);
    expect(written).toEqual([]);
  });

  it("pastes the shell's clipboard over the selection, the caret after it", async () => {
    clipboard("gamma");
    const input = field("alpha beta", 6, 10);
    await paste();
    expect([input.value, input.selectionStart]).toEqual(["alpha gamma", 11]);
  });
});
