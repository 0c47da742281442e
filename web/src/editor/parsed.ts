// The syntax tree the source view's keys and clicks read. The editor parses in slices of a
// few milliseconds, so on a busy machine, or far into a long text, a state's tree may end
// before the lines a key acts on, and a list there would read as plain text: the parse goes
// on here, for a bounded while, through the blocks around those lines.
import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState, StateCommand } from "@codemirror/state";
import type { Tree } from "@lezer/common";
import { quietLineAfter } from "./sections";

/** How long a key waits for the parse, in milliseconds, before it reads the tree as it stands. */
const PARSE_WAIT = 500;

/**
 * The tree of `state` through every block that holds the line of `pos` and the lines before
 * it; the tree as far as it has got when the parse cannot reach that far in time.
 */
export function treeAround(state: EditorState, pos: number): Tree {
  return ensureSyntaxTree(state, quietLineAfter(state.doc, pos), PARSE_WAIT) ?? syntaxTree(state);
}

/**
 * `command`, which reads the tree of the state it is given, run on a state whose tree holds
 * the blocks around the selection: when the parse had to go on for them, an update that
 * changes nothing first gives the state that tree.
 */
export const aroundSelection =
  (command: StateCommand): StateCommand =>
  (target) => {
    const { state } = target;
    if (treeAround(state, state.selection.main.to) === syntaxTree(state)) return command(target);
    const update = state.update({});
    target.dispatch(update);
    return command({ state: update.state, dispatch: target.dispatch });
  };
