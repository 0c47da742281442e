// What the writing aids of the settings add to the editors: focus mode and typewriter
// scrolling in both views, Markdown's marks on Cyrillic and Thai layouts, split view's sides
// scrolling together, and each setting's change reaching the views already open (the
// source view's wrapping, the spacing step).
import { effect } from "@preact/signals";
import type { EditorPlugins, MountedEditor } from "../editor/plugins";
import type { WritingView } from "../editor/rich/view";
import type { SourceView } from "../editor/source";
import type { OpenDocument } from "../stores/documents";
import { settings } from "../stores/settings";
import { type FocusUnit, focusChanged, sourceFocusChanged, sourceFocusExtension, writingFocusPlugin } from "./focus";
import { MarkKeys, sourceMarkKeys, writingMarkKeys } from "./mark-keys";
import { follow } from "./split";
import { sourceTypewriter, writingTypewriter } from "./typewriter";

const focusUnit = (): FocusUnit | null => (settings.value?.focusParagraph ? settings.value.focusUnit : null);
const typewriter = () => settings.value?.typewriter ?? false;
const splitFollow = () => settings.value?.splitFollow ?? true;
// One for all views: the layout in use is the desktop's, whichever view saw its letters.
const markKeys = new MarkKeys(() => settings.value?.markdownKeysPassThrough ?? false);

// The views of each document shown now, for split view to link.
const shown = new Map<OpenDocument, { writing?: WritingView; source?: SourceView; unlink?: () => void }>();

function linkSides(doc: OpenDocument): void {
  const sides = shown.get(doc);
  if (!sides) return;
  sides.unlink?.();
  sides.unlink = sides.writing && sides.source ? follow(sides.writing, sides.source.view, splitFollow) : undefined;
}

function showing(editor: MountedEditor, doc: OpenDocument): () => void {
  const sides = shown.get(doc) ?? {};
  shown.set(doc, sides);
  if (editor.kind === "writing") sides.writing = editor.view;
  else sides.source = editor.view;
  linkSides(doc);
  return () => {
    if (editor.kind === "writing") delete sides.writing;
    else delete sides.source;
    linkSides(doc);
    if (!sides.writing && !sides.source) shown.delete(doc);
  };
}

// Brings the view's drawing up to the settings as they change.
function follows(editor: MountedEditor): () => void {
  // The view was built with the settings of the effect's first run.
  let first = true;
  return effect(() => {
    const record = settings.value;
    if (!record || first) {
      first = false;
      return;
    }
    if (editor.kind === "writing") {
      editor.view.setSpacing(record.spacing);
      editor.view.setTypeChoices({ hyphenate: record.hyphenate, invertedMarks: record.invertedMarks });
      editor.view.view.dispatch(editor.view.view.state.tr.setMeta(focusChanged, true));
    } else {
      editor.view.setWrap(record.sourceWrap);
      editor.view.view.dispatch({ effects: sourceFocusChanged.of(null) });
    }
  });
}

export const editor: EditorPlugins = {
  source: (doc) => [sourceFocusExtension(focusUnit, doc.info.value.language ?? undefined), sourceTypewriter(typewriter), sourceMarkKeys(markKeys)],
  writing: (doc) => ({
    plugins: [writingFocusPlugin(focusUnit, doc.info.value.language ?? undefined), writingTypewriter(typewriter), writingMarkKeys(markKeys)],
  }),
  mounted(mounted, doc) {
    const unshow = showing(mounted, doc);
    const unfollow = follows(mounted);
    return () => {
      unfollow();
      unshow();
    };
  },
};
