// What a finished capture brings a document window: "kimbet:screenshot" says something
// waits, and the window takes it. A picture goes into the document as a pasted picture
// file would (stored beside the document, its link at the caret); a failed save is told.
import { CoreError } from "../services/errors";
import { request } from "../services/request";
import { notifyError } from "../stores/notices";
import { pictureName } from "./page";

/** The event that tells a document window that a capture waits for it. */
export const CAPTURE_WAITING = "kimbet:screenshot";

/** The text editor the writer worked in last: the focused one, else the first shown. */
function editorTarget(): HTMLElement | null {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused.isContentEditable) return focused;
  return document.querySelector<HTMLElement>('[contenteditable="true"]');
}

/** Pastes the PNG (base64) into the editor as a picture file. False without an editor. */
export function pastePicture(png: string, name: string): boolean {
  const target = editorTarget();
  if (!target) return false;
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const data = new DataTransfer();
  data.items.add(new File([bytes], name, { type: "image/png" }));
  target.focus();
  // A paste event made by a script carries no clipboard data of its own: the picture's is
  // given to it, as the views read it.
  const paste = new Event("paste", { bubbles: true, cancelable: true });
  Object.defineProperty(paste, "clipboardData", { value: data });
  target.dispatchEvent(paste);
  return true;
}

/** Takes what waits for this window and places it. */
export async function takeCaptures(): Promise<void> {
  const taken = await request("screenshotTake", {});
  for (const failure of taken.failures) notifyError(new CoreError(failure));
  for (const png of taken.pictures) {
    if (!pastePicture(png, pictureName(new Date()))) notifyError(new CoreError({ code: "Localized", message: { key: "ui.shotNoDocument" } }));
  }
}
