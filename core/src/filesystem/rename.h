#pragma once
// Renaming without replacing what stands at the new path.

#include <filesystem>
#include <system_error>

namespace kimbet::filesystem {

// Renames `from` to `to` unless something (a link included) is at `to`: then fails with
// EEXIST and both stay as they were. Where the file system cannot refuse in the rename
// itself, it looks first and then renames plainly, which leaves the moment between the two
// open. Other failures carry the system's error.
std::error_code rename_apart(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kimbet::filesystem
