// Immersive mode: as the writer types in a view, the frame's bars and rails fade out
// (appearance.css), leaving the text alone on the page; the pointer moving, Escape, or the
// focus leaving the text brings them back.
import { settings } from "../stores/settings";

const EDITABLE = ".kb-editor [contenteditable=true]";

// A key that writes or removes text, as against a shortcut or a move.
const writes = (event: KeyboardEvent) =>
  !event.ctrlKey && !event.metaKey && !event.altKey && (event.key.length === 1 || event.key === "Enter" || event.key === "Backspace" || event.key === "Delete");

/** Follows the writer's typing and pointer on `root`'s page; answers the stop. */
export function startImmersive(root: HTMLElement = document.documentElement): () => void {
  const surface = () => delete root.dataset["immersed"];
  const typed = (event: KeyboardEvent) => {
    if (event.key === "Escape") return surface();
    if (!settings.value?.immersive || !writes(event)) return;
    if (event.target instanceof Element && event.target.closest(EDITABLE)) root.dataset["immersed"] = "";
  };
  // A pointer that has not moved still reports a move when the page under it scrolls.
  const moved = (event: PointerEvent) => {
    if (event.movementX !== 0 || event.movementY !== 0) surface();
  };
  const left = (event: FocusEvent) => {
    if (!(event.relatedTarget instanceof Element && event.relatedTarget.closest(EDITABLE))) surface();
  };
  const doc = root.ownerDocument;
  doc.addEventListener("keydown", typed, true);
  doc.addEventListener("pointermove", moved, true);
  doc.addEventListener("focusout", left, true);
  return () => {
    surface();
    doc.removeEventListener("keydown", typed, true);
    doc.removeEventListener("pointermove", moved, true);
    doc.removeEventListener("focusout", left, true);
  };
}
