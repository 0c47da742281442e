// The assistant's spans in both editors: each view draws the document's spans while the
// writer has the marks shown.
import type { EditorPlugins } from "../editor/plugins";
import { showAuthorship } from "./show";
import { drawSource, sourceAuthorship } from "./source";
import { drawWriting, writingAuthorship } from "./writing";

export const editor: EditorPlugins = {
  source: () => sourceAuthorship,
  writing: () => ({ plugins: [writingAuthorship] }),
  mounted: (mounted, doc) =>
    showAuthorship(doc, (spans) =>
      mounted.kind === "source" ? drawSource(mounted.view.view, spans) : drawWriting(mounted.view.view, mounted.view.map, spans),
    ),
};
