// Enter, Tab and Backspace go on with, nest and end lists and quotes in both editors.
import { keymap } from "prosemirror-keymap";
import type { EditorPlugins } from "../plugins";
import { sourceStructure } from "./source";
import { structureKeys } from "./writing";

export const editor: EditorPlugins = {
  source: () => sourceStructure,
  writing: () => ({ keys: [keymap(structureKeys)] }),
};
