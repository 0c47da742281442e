#pragma once
// Finding the file a document's picture link names, the same way for every feature.

#include <filesystem>
#include <string>
#include <string_view>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::assets {

// The file `link` (as the Markdown writes it) names for `document`. The link is
// percent-decoded ("%" and two hex digits; a lone "%" stays); an absolute result is the
// answer as it is, without looking at the disk. A relative one is joined to, in order, the
// folder of the document's file, its untitled folder, and the folder of the file its
// recovery record names (read from the database on every call), and the first that is a
// regular file (links followed) is the answer. Fails with "backend.invalid" (subject
// "backend.path") when the decoded link is not UTF-8, the Database error of reading the
// records, and "backend.imageMissing" (value "path": the link as given) when no folder
// holds it.
Result<std::filesystem::path> resolve(Engine& engine, const document::Document& document,
                                      std::string_view link);

// The resolved picture as "data:{mime};base64,{bytes}" (filesystem::image): fails as
// resolve does, then with Io, "ui.imageLimit" and "backend.imageFormats".
Result<std::string> data_url(Engine& engine, const document::Document& document,
                             std::string_view link);

}  // namespace kimbet::assets
