// What the desktop asked this window to open: the paths of its launch, or those a later
// launch handed over. A folder, whose path the core ends in "/", becomes the workspace;
// files open as documents, in order.
import { notifyError } from "../stores/notices";
import { openPaths } from "./actions";
import { openFolder } from "./feature";

export async function openRequested(paths: readonly string[]): Promise<void> {
  for (const path of paths) {
    if (path.endsWith("/")) {
      await openFolder(path.length > 1 ? path.slice(0, -1) : path).catch(notifyError);
    } else {
      await openPaths([path]);
    }
  }
}
