// The font stack of each font choice: the family shipped inside the page (fonts.css), then
// the system's Noto families for the scripts it lacks (CJK, Arabic, Thai), then the generic
// family. "system" is the desktop's own font.
import type { Settings } from "../services/requests.gen";
import "./fonts.css";

const quoted = (names: readonly string[]) => names.map((name) => (/^[a-z-]+$/.test(name) ? name : JSON.stringify(name))).join(", ");

const SANS = ["Noto Sans CJK SC", "Noto Sans Arabic", "Noto Sans Thai", "sans-serif"];
const SERIF = ["Noto Serif CJK SC", "Noto Naskh Arabic", "Noto Serif Thai", "Noto Sans Thai", "serif"];
const MONO = ["Noto Sans Mono CJK SC", "Noto Sans Arabic", "Noto Sans Thai", "monospace"];

const TEXT_FONTS = {
  system: quoted(["system-ui", ...SANS]),
  "noto-sans": quoted(["Noto Sans Variable", "Noto Sans", ...SANS]),
  inter: quoted(["Inter Variable", ...SANS]),
  "noto-serif": quoted(["Noto Serif Variable", "Noto Serif", ...SERIF]),
  mono: quoted(["Noto Sans Mono Variable", ...MONO]),
  atkinson: quoted(["Atkinson Hyperlegible", ...SANS]),
  pretendard: quoted(["Pretendard Variable", ...SANS]),
} satisfies Record<Settings["writingFont"], string>;

const CODE_FONTS = {
  system: quoted(MONO),
  "jetbrains-mono": quoted(["JetBrains Mono Variable", ...MONO]),
} satisfies Record<Settings["codeFont"], string>;

/** The stacks of the record's three fonts: the frame's, the writing view's and the source view's and code's. */
export function fontStacks(record: Pick<Settings, "interfaceFont" | "writingFont" | "codeFont">): { interface: string; writing: string; code: string } {
  return {
    interface: TEXT_FONTS[record.interfaceFont] ?? TEXT_FONTS.system,
    writing: TEXT_FONTS[record.writingFont] ?? TEXT_FONTS.system,
    code: CODE_FONTS[record.codeFont] ?? CODE_FONTS.system,
  };
}
