// What a feature adds to the editors of a document: its extensions of the source view, its
// plugins of the writing view, and what it hooks onto each view once mounted. The views keep
// only what is theirs (their schema, their own editing keys, their undo) and take the
// features' parts at fixed places among their own, in the order of the features.
import type { Extension } from "@codemirror/state";
import type { Plugin } from "prosemirror-state";
import type { OpenDocument } from "../stores/documents";
import type { WritingView } from "./rich/view";
import type { SourceView } from "./source";

/** A mounted view: a source view holds the text from `offset` on (a paged document's window). */
export type MountedEditor = { kind: "source"; view: SourceView; offset: number } | { kind: "writing"; view: WritingView };

/** A feature's plugins of the writing view, by where they go among the view's own. */
export interface WritingPlugins {
  /** Keys ahead of the view's base keys (Enter, Backspace, the arrows). */
  keys?: readonly Plugin[];
  /** The rest, after the view's links and furniture, ahead of its typesetting and clipboard. */
  plugins?: readonly Plugin[];
}

export interface EditorPlugins {
  /** Extensions of `doc`'s source view, after the view's own highlighting. */
  source?(doc: OpenDocument): Extension;
  writing?(doc: OpenDocument): WritingPlugins;
  /** Hooks onto a view of `doc` once it is built; answers the unhook, run before the view goes. */
  mounted?(editor: MountedEditor, doc: OpenDocument): () => void;
}
