// Which built-in theme the page shows: "theme", or with "auto" the light or dark one the
// system's appearance asks for. An id that is no built-in theme (a user theme, whose
// style the settings panel injects) keeps the built-in one of its appearance underneath.

export const BUILTIN = { paper: "light", night: "dark" } as const;

export interface ThemeChoice {
  theme: string;
  themeLight: string;
  themeDark: string;
}

/** The theme id in use and its built-in base. */
export function chooseTheme(choice: ThemeChoice, systemDark: boolean): { id: string; base: keyof typeof BUILTIN } {
  const id = choice.theme === "auto" ? (systemDark ? choice.themeDark : choice.themeLight) : choice.theme;
  if (Object.hasOwn(BUILTIN, id)) return { id, base: id as keyof typeof BUILTIN };
  return { id, base: systemDark && choice.theme === "auto" ? "night" : "paper" };
}

export function applyTheme(choice: ThemeChoice, root: HTMLElement = document.documentElement): void {
  const dark = globalThis.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;
  const { id, base } = chooseTheme(choice, dark);
  root.dataset["theme"] = base;
  root.dataset["userTheme"] = id === base ? "" : id;
}
