#pragma once
// The temporary files of our writes. Each has one name form, ".kimbet-" then 8 random
// letters or digits then ".tmp", so that what an interrupted write left behind can be told
// apart from everybody else's files; and each is held under an exclusive advisory lock
// (flock) from its creation to its end, so that a live one is told apart from a stale one:
// the system drops the lock of a write whose process died, however it died.

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"
#include "filesystem/status.h"

namespace kimbet::filesystem {

// A new name of the form, random each time.
std::string temporary_name();

// True when `name` (one file name, no folder) has the form.
bool is_temporary_name(std::string_view name);

// Creates a file of the form in `folder` (created exclusively, mode 0600, open for reading
// and writing, through the write path's call table of write_ops.h; a taken name is tried
// again with new letters) and takes its lock. Answers the file and its path. Fails with Io.
struct TemporaryFile {
  Descriptor file;
  std::filesystem::path path;
};
Result<TemporaryFile> create_temporary(const std::filesystem::path& folder);

// Removes from `folder` the stale temporary files of ours: files of the form, owned by this
// user, that no write holds locked. Anything else, and every failure, is left alone.
// Answers how many were removed.
std::size_t sweep_temporaries(const std::filesystem::path& folder);

}  // namespace kimbet::filesystem
