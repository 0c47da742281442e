// Pictures pasted, dropped or chosen in the file dialog in either view become pictures of the
// document: each is stored by the core beside the document and the view writes its link
// where the paste or drop went (a chosen one at the caret), as an ordinary edit. A paste
// with text is the view's own; one with files stores them under their names; one with
// neither asks for the clipboard's picture (a screenshot, a picture copied in another
// application). Dropped pictures are copied from their files, found by name, size and time
// when the drop names no path, else sent as they are; other dropped files open as
// documents.
import { t } from "../i18n";
import { CoreError } from "../services/errors";
import { clipboardImage } from "../services/framework";
import type { ImageAsset } from "../services/replies";
import { request } from "../services/request";
import { notifyError } from "../stores/notices";
import { droppedFiles, openDropped, type Dropped } from "../workspace/drops";

/** The largest picture the core stores, in bytes. */
const MOST_BYTES = 8 * 1024 * 1024;

/** The file name endings of the pictures the core stores. */
export const PICTURE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "webp"];
const PICTURE = new RegExp(`\\.(?:${PICTURE_EXTENSIONS.join("|")})$`, "i");

/** Writes the links of stored pictures where the paste or drop went. */
export type Place = (assets: readonly ImageAsset[]) => void;

/** What the views hand pastes and drops to. */
export interface PictureInput {
  /** Takes a paste that is not text; false leaves it to the view. */
  paste(data: DataTransfer | null, place: Place): boolean;
  /** Takes a drop of files; false leaves it to the view. */
  drop(data: DataTransfer | null, place: Place): boolean;
  /** Stores the picture files at `paths` (chosen in the file dialog) and places them. */
  files(paths: readonly string[], place: Place): Promise<void>;
}

/** What a paste carries, as far as pictures go. */
export type Pasted = { kind: "text" } | { kind: "files"; files: File[] } | { kind: "clipboard" };

export function pasted(data: DataTransfer): Pasted {
  const files = [...data.files];
  if (files.length > 0) return { kind: "files", files };
  const text = data.types.some((type) => (type === "text/plain" || type === "text/html") && data.getData(type) !== "");
  return text ? { kind: "text" } : { kind: "clipboard" };
}

// Encoded in pieces of a multiple of three bytes, so that the pieces' texts join up.
const PIECE = 3 * 8192;

/** The bytes of `blob` as base64 text. */
export async function base64Of(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const pieces: string[] = [];
  for (let at = 0; at < bytes.length; at += PIECE) pieces.push(btoa(String.fromCharCode(...bytes.subarray(at, at + PIECE))));
  return pieces.join("");
}

// A picture sent as its bytes under its name; one over the core's bound is refused here,
// before megabytes are encoded and carried over only to be refused.
async function importBytes(documentId: string, file: File): Promise<ImageAsset> {
  if (file.size > MOST_BYTES) throw new CoreError({ code: "Localized", message: { key: "ui.imageLimit" } });
  return request("assetImport", { id: documentId, input: { kind: "bytes", name: file.name, base64: await base64Of(file) } });
}

const importFile = (documentId: string, path: string) => request("assetImport", { id: documentId, input: { kind: "file", path } });

async function importDropped(documentId: string, dropped: Dropped, file: File): Promise<ImageAsset> {
  const path = dropped.path ?? (await request("locateDropped", { name: dropped.name, size: dropped.size, modifiedMs: dropped.modifiedMs }));
  if (path === null) return importBytes(documentId, file);
  return importFile(documentId, path);
}

// The clipboard's picture, named by the interface language's word for a picture, which is
// its alternative text too (the name it is stored under may carry a number).
async function clipboardPicture(documentId: string): Promise<ImageAsset | null> {
  const word = t("ui.pictureName");
  const asset = await clipboardImage(documentId, word);
  return asset && { ...asset, name: word };
}

// Stores each picture in order and places the ones stored together; each failure is told.
async function storeAll(imports: ReadonlyArray<() => Promise<ImageAsset | null>>, place: Place): Promise<void> {
  const assets: ImageAsset[] = [];
  for (const store of imports) {
    try {
      const asset = await store();
      if (asset) assets.push(asset);
    } catch (error) {
      notifyError(error);
    }
  }
  if (assets.length > 0) place(assets);
}

const isPicture = (file: File) => /^image\/(?:png|jpeg|gif|webp)$/.test(file.type) || PICTURE.test(file.name);

/** Pastes and drops into the views of document `documentId`. */
export function pictureInput(documentId: string): PictureInput {
  return {
    paste(data, place) {
      if (!data) return false;
      const what = pasted(data);
      if (what.kind === "text") return false;
      const imports = what.kind === "files" ? what.files.map((file) => () => importBytes(documentId, file)) : [() => clipboardPicture(documentId)];
      void storeAll(imports, place);
      return true;
    },
    drop(data, place) {
      if (!data || data.files.length === 0) return false;
      const files = [...data.files];
      const dropped = droppedFiles(data);
      const pictures = files.flatMap((file, at) => (isPicture(file) ? [() => importDropped(documentId, dropped[at] as Dropped, file)] : []));
      const others = dropped.filter((_, at) => !isPicture(files[at] as File));
      void storeAll(pictures, place).then(() => openDropped(others));
      return true;
    },
    files: (paths, place) =>
      storeAll(
        paths.map((path) => () => importFile(documentId, path)),
        place,
      ),
  };
}
