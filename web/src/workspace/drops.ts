// Files dropped on the window from other applications. Where the drop carries no path, the
// core looks for the file by its name, size and time among the workspaces and recent
// folders. Markdown files open as documents; other text is read and opens as a new
// untitled document; anything else is refused.
import { request } from "../services/request";
import { openPaths, showDocument } from "../shell/actions";
import * as docs from "../stores/documents";
import { notify, notifyError } from "../stores/notices";

const MARKDOWN = /\.(md|mkd|mdown|markdown)$/i;

/** A dropped file as the page sees it: a path when the drop carried one. */
export interface Dropped {
  name: string;
  size: number;
  modifiedMs: number;
  path: string | null;
}

/** The dropped files of a drop event, with the paths its file links give. */
export function droppedFiles(data: DataTransfer): Dropped[] {
  const paths = (data.getData("text/uri-list") || "")
    .split(/\r?\n/)
    .filter((line) => line.startsWith("file://"))
    .map((line) => decodeURIComponent(new URL(line).pathname));
  return [...data.files].map((file) => ({
    name: file.name,
    size: file.size,
    modifiedMs: file.lastModified,
    path: paths.find((path) => path.endsWith(`/${file.name}`)) ?? null,
  }));
}

/** Opens or reads each dropped file, in order; failures are told one by one. */
export async function openDropped(files: readonly Dropped[]): Promise<void> {
  for (const file of files) {
    try {
      const path = file.path ?? (await request("locateDropped", { name: file.name, size: file.size, modifiedMs: file.modifiedMs }));
      if (path === null) {
        notify("error", { kind: "text", key: "ui.dropNotFound", params: { name: file.name } });
      } else if (MARKDOWN.test(path)) {
        await openPaths([path]);
      } else {
        showDocument(await docs.openUntitled(await request("readText", { path })));
      }
    } catch (error) {
      notifyError(error);
    }
  }
}
