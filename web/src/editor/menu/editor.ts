// The writer's menu over the text of each view (see host.tsx) in place of the web view's own.
import type { EditorPlugins, MountedEditor } from "../plugins";
import { showTextMenu } from "./host";

// Where a menu opened by the menu key goes: under the selection's end, else the view's corner.
function caretCorner(dom: HTMLElement): { x: number; y: number } {
  const selection = document.getSelection();
  const box = selection && selection.rangeCount > 0 ? selection.getRangeAt(0).getBoundingClientRect() : null;
  if (box && (box.width > 0 || box.height > 0)) return { x: box.right, y: box.bottom };
  const view = dom.getBoundingClientRect();
  return { x: view.left, y: view.top };
}

function placeOf(mounted: MountedEditor, event: MouseEvent) {
  const { view } = mounted.view;
  const selected = mounted.kind === "writing" ? !mounted.view.view.state.selection.empty : !mounted.view.view.state.selection.main.empty;
  const editable = mounted.kind === "writing" ? mounted.view.view.editable : !mounted.view.view.state.readOnly;
  const link = mounted.kind === "writing" && event.target instanceof Element ? (event.target.closest("a[href]")?.getAttribute("href") ?? null) : null;
  // The menu key opens it with no pointer: at the window's corner, which says nothing.
  const at = event.clientX === 0 && event.clientY === 0 ? caretCorner(view.dom) : { x: event.clientX, y: event.clientY };
  return { ...at, selected, editable, link, focus: () => view.focus() };
}

export const editor: EditorPlugins = {
  mounted(mounted) {
    const dom = mounted.view.view.dom;
    const open = (event: MouseEvent) => {
      event.preventDefault();
      showTextMenu(placeOf(mounted, event));
    };
    dom.addEventListener("contextmenu", open);
    return () => dom.removeEventListener("contextmenu", open);
  },
};
