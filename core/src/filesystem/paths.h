#pragma once
// Canonical paths, path containment, and where a file about to be written really goes.

#include <filesystem>

#include "error/result.h"

namespace kimbet::filesystem {

// Nothing when the system can be given `path` as it is; Io "Invalid argument" when its
// text holds a NUL character, at which every system call would cut it and so name another
// file. Every path that comes in a request passes here before the file system sees it.
Status passable(const std::filesystem::path& path);

// The real absolute path (every link, "." and ".." resolved), then `plain`. Fails with Io
// carrying the system's text (for example for a missing file), and as `passable` does.
Result<std::filesystem::path> canonical(const std::filesystem::path& path);

// The path without a Windows verbatim prefix ("\\?\C:\x" gives "C:\x", "\\?\UNC\srv\share"
// gives "\\srv\share") where that is harmless; any other path unchanged.
std::filesystem::path plain(std::filesystem::path path);

// True when `path` is `root` or lies under it, compared component by component.
bool within(const std::filesystem::path& path, const std::filesystem::path& root);

// The real path to write a file to: the canonical path of an existing file, else the
// canonical parent joined with the last name. Fails with "backend.invalid" subject
// "backend.path" for an existing folder or a path without a parent, subject
// "ui.imageName" when the last component is not a name, as `passable` does, and Io when a
// status or real path cannot be read.
Result<std::filesystem::path> destination(const std::filesystem::path& path);

// The path of the name `path` gives, to be replaced itself: the canonical parent joined with
// the last name, which is never followed, a link at it included. Fails as destination does,
// "backend.invalid" (subject "backend.path") for a folder at the name.
Result<std::filesystem::path> destination_entry(const std::filesystem::path& path);

}  // namespace kimbet::filesystem
