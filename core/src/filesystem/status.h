#pragma once
// Status reading, for the file operations of this module and for every other module that
// examines a path; the descriptor owner of support/descriptor.h, by its name here.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "error/result.h"
#include "filesystem/stamp.h"
#include "support/descriptor.h"

namespace kimbet::filesystem {

// The status of `path`, links followed. Fails with Io.
Result<struct stat> status_of(const std::filesystem::path& path);

// The same, refusing anything but a regular file ("backend.invalid", subject
// "backend.path"): opening a FIFO would block and a device would never end.
Result<struct stat> regular_status_of(const std::filesystem::path& path);

// The status of `path`, links followed; none when nothing is there. Fails with Io for any
// other failure, a folder on the way that cannot be searched among them.
Result<std::optional<struct stat>> status_if_any(const std::filesystem::path& path);

// The status of `path` itself, a final link not followed. Fails with Io.
Result<struct stat> link_status_of(const std::filesystem::path& path);

// The stamp that a status describes.
Stamp stamp_of(const struct stat& status);

using support::Descriptor;

}  // namespace kimbet::filesystem
