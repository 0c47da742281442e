// Task boxes in the writing view: a box toggles as an ordinary edit of the document.
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";

export class TaskView implements NodeView {
  readonly dom: HTMLInputElement;

  constructor(node: Node, view: EditorView, getPos: () => number | undefined, label?: string) {
    const box = document.createElement("input");
    box.type = "checkbox";
    box.className = "kb-task";
    if (label) box.setAttribute("aria-label", label);
    box.checked = node.attrs["checked"];
    box.contentEditable = "false";
    // The box takes no focus and no selection: a click toggles it and nothing else.
    box.addEventListener("mousedown", (event) => event.preventDefault());
    box.addEventListener("click", (event) => {
      event.preventDefault();
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      const tr = toggleTask(view.state, pos);
      if (tr) view.dispatch(tr);
    });
    this.dom = box;
  }

  stopEvent(event: Event): boolean {
    return event.type === "mousedown" || event.type === "click";
  }

  ignoreMutation(): boolean {
    return true;
  }
}

/** The edit that ticks or clears the task box at `pos`; null when there is none. */
export function toggleTask(state: EditorState, pos: number): Transaction | null {
  const node = state.doc.nodeAt(pos);
  if (!node || node.type.name !== "task_marker") return null;
  return state.tr.setNodeMarkup(pos, null, { ...node.attrs, checked: !node.attrs["checked"] });
}
