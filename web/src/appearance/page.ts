// The settings that dress the whole page, written onto its root element: the zoom, the three
// fonts, the line length and the switches the style sheets read (appearance.css). The
// editors' own settings (focus, typewriter, wrapping, spacing) reach them through editor.ts.
import type { Settings } from "../services/requests.gen";
import { spacingStep } from "../typography/sheet";
import { fontStacks } from "./fonts";

export type Dressed = Pick<
  Settings,
  | "displayZoom"
  | "interfaceFont"
  | "writingFont"
  | "codeFont"
  | "measure"
  | "spacing"
  | "headingRules"
  | "tableAutoWidth"
  | "focusParagraph"
  | "focusUnit"
  | "typewriter"
>;

/** What `dress` writes on the root: its style's zoom and properties, and its data attributes. */
export function dressing(record: Dressed): { zoom: string; properties: Record<string, string>; data: Record<string, string | null> } {
  const fonts = fontStacks(record);
  return {
    zoom: String(record.displayZoom / 100),
    properties: {
      // What a length relative to the window is divided by: the zoom scales it too.
      "--kb-zoom": String(record.displayZoom / 100),
      "--kb-font-interface": fonts.interface,
      "--kb-font-writing": fonts.writing,
      "--kb-font-code": fonts.code,
      // Counted in the characters of each view's own font.
      "--kb-measure": record.measure > 0 ? `${record.measure}ch` : "none",
      "--kb-source-leading": String(spacingStep(record.spacing).leading),
    },
    data: {
      headingRules: record.headingRules ? "on" : null,
      tableWidth: record.tableAutoWidth ? "content" : "equal",
      focus: record.focusParagraph ? record.focusUnit : null,
      typewriter: record.typewriter ? "on" : null,
    },
  };
}

export function dress(record: Dressed, root: HTMLElement = document.documentElement): void {
  const { zoom, properties, data } = dressing(record);
  root.style.zoom = zoom;
  for (const [name, value] of Object.entries(properties)) root.style.setProperty(name, value);
  for (const [name, value] of Object.entries(data)) {
    if (value === null) delete root.dataset[name];
    else root.dataset[name] = value;
  }
}
