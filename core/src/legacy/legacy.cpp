/*
 * Brings data kept under former names over to the present ones by renaming, without copying. The
 * folder is settled before the database files, so files that arrive with a renamed folder are
 * found too. The helpers use the error_code overloads and turn a filesystem failure into false
 * instead of an exception.
 */
#include "legacy/legacy.h"

#include <array>
#include <string_view>
#include <system_error>

namespace kimbet::legacy {
namespace fs = std::filesystem;
namespace {

// A metadata read (following links) that fails counts as "does not exist".
bool readable(const fs::path& path) {
  std::error_code failure;
  const fs::file_status status = fs::status(path, failure);
  return !failure && fs::exists(status);
}

bool is_folder(const fs::path& path) {
  std::error_code failure;
  return fs::is_directory(path, failure) && !failure;
}

// Any entry, a dangling link included.
bool entry_exists(const fs::path& path) {
  std::error_code failure;
  const fs::file_status status = fs::symlink_status(path, failure);
  return !failure && fs::exists(status);
}

bool moved(const fs::path& from, const fs::path& to) {
  std::error_code failure;
  fs::rename(from, to, failure);
  return !failure;
}

}  // namespace

void adopt(const fs::path& data) {
  // With a trailing slash, as in "/a/b/", the file name is empty and parent_path gives "/a/b";
  // otherwise the parent taken below would be the folder itself.
  const fs::path folder = data.has_filename() ? data : data.parent_path();
  if (!readable(folder) && folder.has_parent_path()) {
    const fs::path former = folder.parent_path() / "app.plenk.markdown";
    if (is_folder(former)) moved(former, folder);
  }
  if (readable(folder / "kimbet.sqlite3")) return;
  for (const std::string_view suffix : std::array<std::string_view, 3>{"", "-wal", "-shm"}) {
    const fs::path old_name = folder / ("plenk.sqlite3" + std::string(suffix));
    // A missing file is skipped, not counted as a failed rename.
    if (!entry_exists(old_name)) continue;
    if (!moved(old_name, folder / ("kimbet.sqlite3" + std::string(suffix)))) return;
  }
}

void theme(std::string& id) {
  if (id == "github") {
    id = "sky";
  } else if (id == "plenk") {
    id = "kimbet";
  }
}

}  // namespace kimbet::legacy
