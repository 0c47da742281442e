// The document's pictures in the editors: the writing view draws each image's picture (a
// double click opens the image dialog, as a Ctrl+click on an image's markup does in the
// source view), and pictures pasted or dropped into either view are saved beside the
// document and linked.
import type { EditorPlugins } from "../editor/plugins";
import { lookup } from "../i18n";
import { errorText } from "../services/errors";
import { watchImage } from "../stores/images";
import { openImage } from "./host";
import { pictureInput } from "./input";
import { sourcePictures } from "./source";
import { writingImages, writingPictures } from "./writing";

export const editor: EditorPlugins = {
  source: (doc) => sourcePictures(pictureInput(doc.id), (src, relink) => openImage(doc.id, src, relink)),
  writing: (doc) => ({
    plugins: [
      writingImages({
        watch: (src, show) => watchImage(doc.id, src, show),
        errorText: (error) => errorText(error, lookup),
        open: (src, relink) => openImage(doc.id, src, relink),
      }),
      writingPictures(pictureInput(doc.id)),
    ],
  }),
};
