import { describe, expect, it } from "vitest";
import type { AiSettings } from "../services/replies";
import { barActions, instructionOf, resolveActions, storedList } from "./actions";

const own = { id: "custom-1", builtin: false, name: "Make it rhyme", prompt: "Rewrite as a rhyme.", output: "show" as const, order: 1 };

describe("the actions", () => {
  it("are the eight shipped ones when nothing is stored, four of them in the bar", () => {
    const actions = resolveActions([]);
    expect(actions.map((a) => a.id)).toEqual(["translate", "rewrite", "polish", "proofread", "shorten", "explain", "summarize", "ask"]);
    expect(barActions(actions, 4).map((a) => a.id)).toEqual(["translate", "rewrite", "polish", "proofread"]);
    expect(barActions(actions, 8).map((a) => a.id)).not.toContain("ask");
  });

  it("lay the writer's changes and own actions over the shipped ones, in their order", () => {
    const stored: AiSettings["actions"] = [{ id: "polish", builtin: true, name: "Shine", showInBar: false }, { id: "translate", builtin: true, order: 9 }, own];
    const actions = resolveActions(stored);
    expect(actions.map((a) => a.id)).toEqual(["rewrite", "custom-1", "polish", "proofread", "shorten", "explain", "summarize", "ask", "translate"]);
    expect(actions.find((a) => a.id === "polish")).toMatchObject({ name: "Shine", showInBar: false, output: "replace" });
    expect(actions.find((a) => a.id === "custom-1")).toMatchObject({ builtin: false, name: "Make it rhyme", output: "show", showInBar: true });
    expect(barActions(actions, 4).map((a) => a.id)).toEqual(["rewrite", "custom-1", "proofread", "shorten"]);
  });

  it("store only what the writer changed, and the writer's own whole", () => {
    const stored: AiSettings["actions"] = [{ id: "polish", builtin: true, name: "Shine" }, own];
    const list = storedList(resolveActions(stored));
    expect(list).toEqual([
      {
        id: "custom-1",
        builtin: false,
        name: "Make it rhyme",
        icon: null,
        prompt: "Rewrite as a rhyme.",
        model: null,
        output: "show",
        showInBar: true,
        order: 1,
      },
      { id: "polish", builtin: true, name: "Shine", icon: null, prompt: null, model: null, output: null, showInBar: null, order: null },
    ]);
    expect(storedList(resolveActions([]))).toEqual([]);
  });

  it.each([
    ["translate", "ar", "", "Translate the text into Arabic. Keep its meaning, its tone and its Markdown."],
    ["ask", "en", "Is {selected_text} a question?", "Is {selected_text} a question?"],
  ])("fill in the prompt of %s", (id, language, typed, expected) => {
    const action = resolveActions([]).find((a) => a.id === id);
    expect(action && instructionOf(action, language, typed)).toBe(expected);
  });
});
