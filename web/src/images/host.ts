// The image dialog's door for the views: the dialog loads the first time it opens; its
// styles load with the window (a lazy chunk's styles would not).
import { notifyError } from "../stores/notices";
import "./images.css";

/** Opens the image dialog of `src` in document `documentId`. */
export function openImage(documentId: string, src: string, relink: (src: string) => void): void {
  import("./dialog").then((dialog) => dialog.openImageDialog(documentId, src, relink), notifyError);
}
