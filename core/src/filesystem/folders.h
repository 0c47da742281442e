#pragma once
// Folders of the workspace: creating one under a free name, listing one a page at a time
// for the file tree, and moving paths to the Trash; and the private folders of the core's
// own data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.h"
#include "filesystem/place.h"
#include "platform/trash.h"

namespace kimbet::filesystem {

// Entries per page of a listing.
inline constexpr std::size_t kPageSize = 200;
// Names of the folders a replacing move parks the replaced item in.
inline constexpr std::string_view kReplacedPrefix = ".kimbet-replaced-";

// One row of the file tree.
struct Entry {
  std::string name;            // the file name, invalid UTF-8 replaced by U+FFFD
  std::filesystem::path path;  // the listed folder's canonical path joined with the name
  bool directory = false;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Page {
  std::vector<Entry> entries;         // at most kPageSize
  std::optional<std::uint64_t> next;  // raw position of the next page; none at the end
};

// Creates the folder (not its parents); when the name is taken, the first free of
// "name 2" ... "name 999". Fails as `passable` does, with "backend.ioFailure" (operation
// "ui.newFolder") for a system failure and "backend.nameTaken" when all 999 names are taken.
Result<std::filesystem::path> create_directory(const std::filesystem::path& path);

// One page of `folder`, which must lie inside `root` once both are canonical
// ("backend.invalid", subject "ui.workspace"). Skips `offset` raw entries, then lists
// folders and Markdown files (and listed text files when `text_shown`) in the system's
// order, leaving out links, hidden names, "target" and "node_modules". Fails with Io.
Result<Page> list(const std::filesystem::path& root, const std::filesystem::path& folder,
                  std::uint64_t offset, bool text_shown);

// Moves the item to the desktop's Trash `trash` through its folder's descriptor, then tidies
// its holding folder. Fails with the Trash's error ("backend.ioFailure", operation
// "ui.delete"), tidying nothing.
Status trash(platform::Trash& trash, const Place& place);

// Makes `path` a folder only its owner can enter, read and write (mode 0700, whatever the
// umask), creating it and any missing parents (those with the usual mode); an existing
// folder is narrowed to 0700. The data folder holds the database, whose journal carries
// every unsaved text. Fails with Io, also when `path` is something other than a folder.
Status private_folder(const std::filesystem::path& path);

// Removes the path's parent when it is an empty holding folder (".kimbet-replaced-...").
// Every failure is ignored.
void tidy(const std::filesystem::path& path);

}  // namespace kimbet::filesystem
