#pragma once
// Side copies: the version of a document that a conflict resolution gives up, written next
// to its file first so that neither version is ever lost. Nothing removes them.

#include <filesystem>
#include <string_view>

#include "error/result.h"

namespace kimbet::conflicts {

// A new name next to `path` for the side copy tagged `tag` ("mine": the editor's text,
// "disk": the file): "{stem}.conflict-{tag}-{random UUID}.{extension}", the extension "md"
// for a file without one. Fails with "backend.invalid" (label "subject" = "backend.path")
// for a path without a parent folder.
Result<std::filesystem::path> side_copy(const std::filesystem::path& path, std::string_view tag);

}  // namespace kimbet::conflicts
