// Insert Picture…: pictures chosen in the desktop's file dialog go in at the caret of the
// view focused last, stored beside the document as a pasted picture is.
import { Serving } from "../editor/serving";
import { t } from "../i18n";
import { openDialog } from "../services/framework";
import { PICTURE_EXTENSIONS } from "./input";

/** A view that takes chosen pictures: it stores the files and places their links. */
export interface PictureTarget {
  insert(paths: readonly string[]): Promise<void>;
}

/** The views that take pictures; the state is whether the serving one is editable. */
export const pictureTargets = new Serving<PictureTarget, boolean>((a, b) => a === b);

/** Asks for pictures and puts them in the serving view; nothing when the writer cancels. */
export async function insertPictures(): Promise<void> {
  const target = pictureTargets.current();
  if (!target) return;
  const chosen = await openDialog({
    title: t("ui.insertPicture"),
    multiple: true,
    filters: [{ name: t("ui.pictureFiles"), extensions: PICTURE_EXTENSIONS }],
  });
  if (chosen === null) return;
  await target.insert(Array.isArray(chosen) ? chosen : [chosen]);
}
