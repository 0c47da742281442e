import { describe, expect, it } from "vitest";
import { chooseTheme } from "./index";

describe("chooseTheme", () => {
  it.each([
    [{ theme: "paper", themeLight: "paper", themeDark: "night" }, false, { id: "paper", base: "paper" }],
    [{ theme: "night", themeLight: "paper", themeDark: "night" }, false, { id: "night", base: "night" }],
    [{ theme: "auto", themeLight: "paper", themeDark: "night" }, true, { id: "night", base: "night" }],
    [{ theme: "auto", themeLight: "paper", themeDark: "night" }, false, { id: "paper", base: "paper" }],
    [{ theme: "auto", themeLight: "paper", themeDark: "mine" }, true, { id: "mine", base: "night" }],
    [{ theme: "mine", themeLight: "paper", themeDark: "night" }, true, { id: "mine", base: "paper" }],
    [{ theme: "toString", themeLight: "paper", themeDark: "night" }, false, { id: "toString", base: "paper" }],
  ])("%j with a dark system %s", (choice, dark, chosen) => {
    expect(chooseTheme(choice, dark)).toEqual(chosen);
  });
});
