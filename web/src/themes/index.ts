// Which theme the page shows: "theme", or with "auto" the light or dark one the system's
// appearance asks for. A user theme (whose style ./user.ts installs) sits on the body above
// the built-in theme of its appearance, so every variable it leaves out keeps a value.

export const BUILTIN = { paper: "light", night: "dark" } as const;

export interface ThemeChoice {
  theme: string;
  themeLight: string;
  themeDark: string;
}

/** Whether a user theme is dark; undefined for an id no user theme has. */
export type DarkOf = (id: string) => boolean | undefined;

/** The theme id in use and its built-in base. */
export function chooseTheme(choice: ThemeChoice, systemDark: boolean, darkOf: DarkOf = () => undefined): { id: string; base: keyof typeof BUILTIN } {
  const id = choice.theme === "auto" ? (systemDark ? choice.themeDark : choice.themeLight) : choice.theme;
  if (Object.hasOwn(BUILTIN, id)) return { id, base: id as keyof typeof BUILTIN };
  const dark = darkOf(id) ?? (systemDark && choice.theme === "auto");
  return { id, base: dark ? "night" : "paper" };
}

export function applyTheme(choice: ThemeChoice, darkOf?: DarkOf, doc: Document = document): void {
  const systemDark = globalThis.matchMedia?.("(prefers-color-scheme: dark)").matches ?? false;
  const { id, base } = chooseTheme(choice, systemDark, darkOf);
  doc.documentElement.dataset["theme"] = base;
  if (id === base) delete doc.body.dataset["theme"];
  else doc.body.dataset["theme"] = id;
}
