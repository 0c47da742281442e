// The writer's own themes, as the core lists them from the themes folder. Each one gets a
// style element of its own, carrying the page's style nonce: its palette and fonts under
// its id, then its style sheet, which the core has already scoped to the writing surface.
// Embedded faces are handed to the font set as bytes, so no address is ever loaded.
import { signal } from "@preact/signals";
import type { Theme } from "../services/replies";
import { request } from "../services/request";

/** The front end's own theme ids: a user theme of one of these names is not shown. */
export const BUILTIN_IDS: ReadonlySet<string> = new Set(["kimbet", "violet", "paper", "sky", "night", "violet-night"]);

/** The palette variables a copy starts from, as the built-in themes name them. */
export const PALETTE = [
  "kb-bg",
  "kb-surface",
  "kb-text",
  "kb-muted",
  "kb-border",
  "kb-accent",
  "kb-accent-text",
  "kb-selection",
  "kb-error",
  "kb-code-bg",
  "kb-focus",
] as const;

export const userThemes = signal<readonly Theme[]>([]);

/** Reads the list again (at start, and when the themes folder changes). */
export async function refreshThemes(): Promise<void> {
  const listed = await request("themes", {});
  userThemes.value = listed.filter((theme) => !BUILTIN_IDS.has(theme.id));
}

/** Makes a new theme from `tokens` and answers its id, once the list holds it. */
export async function duplicateTheme(name: string, tokens: Record<string, string>): Promise<string> {
  const id = await request("duplicateTheme", { name, tokens });
  await refreshThemes();
  return id;
}

/** Shows the themes folder in the file manager; answers its path. */
export const revealThemes = () => request("revealThemes", {});

/** The palette on screen, for a copy: each variable's computed value, names without "--". */
export function paletteOf(style: Pick<CSSStyleDeclaration, "getPropertyValue">): Record<string, string> {
  const tokens: Record<string, string> = {};
  for (const name of PALETTE) {
    const value = style.getPropertyValue(`--${name}`).trim();
    if (value) tokens[name] = value;
  }
  return tokens;
}

const FONT_VARIABLES = { interface: "--kb-font-interface", writing: "--kb-font-writing", code: "--kb-font-code" } as const;

/** The style text of one theme: a rule under its id for its palette and fonts, then its sheet. */
export function themeStyle(theme: Pick<Theme, "id" | "dark" | "tokens" | "fonts" | "css">): string {
  const declarations = [`color-scheme: ${theme.dark ? "dark" : "light"};`];
  for (const [name, value] of Object.entries(theme.tokens)) declarations.push(`--${name}: ${value};`);
  for (const [role, variable] of Object.entries(FONT_VARIABLES)) {
    const family = theme.fonts[role as keyof typeof FONT_VARIABLES];
    if (family) declarations.push(`${variable}: ${family};`);
  }
  return `[data-theme="${theme.id}"] {\n  ${declarations.join("\n  ")}\n}\n${theme.css}`;
}

/** The nonce the page's own style sheet carries, which every style element needs. */
export function styleNonce(doc: Document = document): string {
  // The page hides the attribute once loaded; the property keeps the value.
  const link = doc.querySelector<HTMLLinkElement>("link[rel=stylesheet][nonce]");
  return link?.nonce || link?.getAttribute("nonce") || "";
}

const faces = new Map<string, FontFace[]>();

function decodeDataUrl(source: string): Uint8Array<ArrayBuffer> | null {
  const comma = source.indexOf(",");
  if (!source.startsWith("data:font/woff2;base64,") || comma < 0) return null;
  try {
    return Uint8Array.from(atob(source.slice(comma + 1)), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

function installFaces(theme: Theme, fonts: FontFaceSet): void {
  for (const face of faces.get(theme.id) ?? []) fonts.delete(face);
  const added: FontFace[] = [];
  for (const [family, source] of theme.faces) {
    const bytes = decodeDataUrl(source);
    if (!bytes) continue;
    const face = new FontFace(family, bytes);
    fonts.add(face);
    added.push(face);
  }
  faces.set(theme.id, added);
}

/** Puts each theme's style element in the page head and takes away the ones of themes gone. */
export function installThemes(themes: readonly Theme[], doc: Document = document): void {
  const nonce = styleNonce(doc);
  const present = new Map<string, HTMLStyleElement>();
  for (const element of doc.head.querySelectorAll<HTMLStyleElement>("style[data-user-theme]")) {
    present.set(element.dataset["userTheme"] ?? "", element);
  }
  for (const theme of themes) {
    const element = present.get(theme.id) ?? doc.createElement("style");
    present.delete(theme.id);
    element.dataset["userTheme"] = theme.id;
    if (nonce) element.setAttribute("nonce", nonce);
    element.textContent = themeStyle(theme);
    if (!element.isConnected) doc.head.append(element);
    installFaces(theme, doc.fonts);
  }
  for (const [id, element] of present) {
    element.remove();
    for (const face of faces.get(id) ?? []) doc.fonts.delete(face);
    faces.delete(id);
  }
}

/** Whether the user theme `id` is dark; undefined when no user theme has that id. */
export const darkOf = (id: string): boolean | undefined => userThemes.value.find((theme) => theme.id === id)?.dark;
