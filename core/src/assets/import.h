#pragma once
// Taking a picture into a document: the "assetImport" request, a clipboard picture, a
// renamed copy of a linked picture.

#include "assets/input.h"
#include "assets/store.h"
#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::assets {

// Stores the picture `input` names among the pictures of `document` (the folder of its
// file, or untitled_folder for one without a file), as store does, numbered only for
// Input::Numbered. The bytes: a File's file (read), named after its final component; a
// Rename's linked picture (resolve, then read), under the new name; the base64 text of
// Bytes and Numbered, refused with "ui.imageLimit" when longer than kBase64Limit
// characters (before decoding) or when it carries more than kPictureLimit bytes, and with
// "backend.invalid" (subject "backend.imageData") when it is not strict canonical base64.
// Other failures are those of read, resolve and store. Called with the document locked.
Result<ImageAsset> import(Engine& engine, const document::Document& document, const Input& input);

}  // namespace kimbet::assets
