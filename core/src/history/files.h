#pragma once
// Whether a file the history knows is really gone.

#include <filesystem>

namespace kimbet::history {

// True only when reading the file's metadata fails with "no such file" while its parent
// folder exists and can be read. A file that is merely unreachable (an unplugged disk, an
// unmounted share, a folder it may not look into) is not gone, so its history stays.
bool gone(const std::filesystem::path& path);

}  // namespace kimbet::history
