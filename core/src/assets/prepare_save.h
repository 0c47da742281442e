#pragma once
// Carrying a document's pictures along when it is saved into another folder: the pictures
// are copied beside the new path and the edits that point its links at the copies are
// planned, for the front end to apply like any typing before it saves.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "document/document.h"
#include "edits/change.h"
#include "engine/engine.h"
#include "error/error.h"
#include "error/result.h"

namespace kimbet::assets {

// The reply of "prepareAssets".
struct SavePlan {
  std::uint64_t revision = 0;          // the revision the changes apply to
  std::vector<edits::Change> changes;  // ascending; UTF-16 offsets into the whole text
  std::vector<error::Error> warnings;  // the links that did not resolve, in text order
};

// Plans the save of `document` as `path`. Nothing when the new folder (the parent of
// `path`, made canonical) is the document's own. Otherwise each local picture the text
// links (destinations) is resolved; one that does not resolve is a warning and its link
// stays. A resolved picture is read and stored in the new folder's "assets" under its own
// file name (store: never replacing; one copy per distinct destination), and a copy is
// placed at the same link in the document's untitled folder, so the new link resolves
// before the save as well as after. Each link then becomes "<assets/{name}>" ("<" and ">"
// in the name as "%3C" and "%3E"), unless already written so. Fails with "backend.invalid"
// (subject "backend.path") for a path without a folder, Io when the folder cannot be made
// canonical or the untitled copy cannot be made, and the errors of destinations, read and
// store; pictures copied before a failure stay. The document is not changed.
Result<SavePlan> prepare_save(Engine& engine, const document::Document& document,
                              const std::filesystem::path& path);

}  // namespace kimbet::assets
