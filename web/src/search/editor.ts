// Find and replace in both editors: each view marks the hits and is the document's find
// target, the one focused last taking the find bar's steps.
import type { EditorPlugins } from "../editor/plugins";
import { attach, detach, focused, sourceTarget } from "../editor/targets";
import { writingTarget } from "../editor/writing-target";
import { sourceFindMarks } from "./source-marks";
import { writingFindMarks } from "./writing-marks";

export const editor: EditorPlugins = {
  source: () => sourceFindMarks,
  writing: () => ({ plugins: [writingFindMarks] }),
  mounted(mounted, doc) {
    const { view } = mounted;
    const target =
      mounted.kind === "source"
        ? sourceTarget(mounted.view.view, mounted.offset)
        : writingTarget(
            mounted.view.view,
            (offset) => mounted.view.positionOf(offset),
            (from, to) => mounted.view.sourceRange(from, to),
          );
    const turned = () => focused(doc.id, target);
    attach(doc.id, target);
    view.view.dom.addEventListener("focusin", turned);
    return () => {
      view.view.dom.removeEventListener("focusin", turned);
      detach(doc.id, target);
    };
  },
};
