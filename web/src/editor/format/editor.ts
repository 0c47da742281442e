// The format commands reach whichever editor was focused last; the writing view also
// offers them on a bar over the selection.
import type { EditorPlugins } from "../plugins";
import { selectionToolbar } from "./toolbar";
import { sourceFormat } from "./source";
import { writingFormat } from "./writing-view";

export const editor: EditorPlugins = {
  source: () => sourceFormat,
  writing: () => ({ plugins: [writingFormat, selectionToolbar] }),
};
