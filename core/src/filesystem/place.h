#pragma once
// Items of a folder tree reached through descriptors. A path names an item only until some
// other process renames one of the folders on its way; an item reached through the
// descriptor of the folder that holds it stays the item that was checked. So the file
// tree's renames, moves and trashes look and act through that descriptor, never through
// the path again.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"
#include "filesystem/status.h"

namespace kimbet::filesystem {

// An item as reached: the folder that holds it, open as a descriptor for the *at calls (it
// grants no reading), its name there, and its path (the folder's real path and the name).
struct Place {
  Descriptor folder;
  std::string name;
  std::filesystem::path path;
};

// Opens the folder at `path` as a descriptor for the *at calls. Fails with Io.
Result<Descriptor> open_folder(const std::filesystem::path& path);

// Opens the folder `inner`, a real path at or under the real path `root`, from `root_folder`
// (the descriptor of `root`) without following any link and without leaving it: a folder on
// the way swapped for a link meanwhile fails with Io. Fails with Io.
Result<Descriptor> open_beneath(int root_folder, const std::filesystem::path& root,
                                const std::filesystem::path& inner);

// The item `path` names inside the folder `root` (a real path), reached from `root_folder`,
// its descriptor. Its last component must be a name, not "." or "..", and its folder,
// resolved, must be `root` or lie under it, so that the item lies strictly inside `root`;
// none otherwise (the item itself may be missing, or a link leading anywhere). Fails with
// Io when its folder cannot be resolved or opened, and as `passable` does.
Result<std::optional<Place>> place_within(int root_folder, const std::filesystem::path& root,
                                          const std::filesystem::path& path);

// The item at `path` (whose last component must be a name), reached through its folder
// opened by its real path. Fails with Io, also for a last component that is not a name.
Result<Place> place_of(const std::filesystem::path& path);

// The status of `name` in `folder` (a link itself, not its target); none when nothing is
// there or it cannot be looked at.
std::optional<struct stat> entry_status(int folder, const std::string& name);

// True when `name` in `folder` is a folder or a link to one.
bool holds_folder(int folder, const std::string& name);

}  // namespace kimbet::filesystem
