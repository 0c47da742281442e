/*
 * Creates folders, lists them in pages and clears up after items are trashed, working mostly
 * through direct system calls whose errno becomes the returned error. Listing keeps no state
 * between calls: the caller passes each page's next position back as the offset of the following
 * call.
 */
#include "filesystem/folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "filesystem/names.h"
#include "filesystem/paths.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

constexpr std::uint32_t kLastNumber = 999;

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

bool hidden_from_tree(std::string_view name) {
  return name.starts_with('.') || name == "target" || name == "node_modules";
}

}  // namespace

// mkdir itself tests whether a name is free, so nothing can take the name between a check and the
// creation. Only EEXIST moves on to the next number; any other failure ends the search.
Result<std::filesystem::path> create_directory(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  for (std::uint32_t n = 1; n <= kLastNumber; ++n) {
    // Passing true puts the number after the whole name: "v1.2" becomes "v1.2 2", not "v1 2.2".
    const std::filesystem::path candidate = n == 1 ? path : numbered(path, n, true);
    if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
    if (errno != EEXIST)
      return error::Error::io_at("ui.newFolder", path,
                                 std::error_code(errno, std::generic_category()));
  }
  return messages::Message("backend.nameTaken")
      .value("name", support::utf8::path_text(path.filename()));
}

Status private_folder(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  if (path.has_parent_path() && path.parent_path() != path) {
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    if (failure) return error::Error::from_io_error(failure);
  }
  // EEXIST is let through because the folder may be there already; the S_ISDIR check below catches
  // anything else of that name.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return error::Error::from_errno(errno);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return error::Error::from_errno(errno);
  if (!S_ISDIR(status.st_mode)) return error::Error::from_errno(ENOTDIR);
  // mkdir's mode passes through the umask, which may take the owner's own bits too.
  if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0)
    return error::Error::from_errno(errno);
  return {};
}

Result<Page> list(const std::filesystem::path& root, const std::filesystem::path& folder,
                  std::uint64_t offset, bool text_shown) {
  // Both paths are resolved first, so that links or ".." in them cannot mislead the containment
  // test.
  const auto real_folder = KIMBET_TRY(filesystem::canonical(folder));
  const auto real_root = KIMBET_TRY(filesystem::canonical(root));
  if (!within(real_folder, real_root))
    return messages::Message("backend.invalid").label("subject", "ui.workspace");

  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(real_folder.c_str()));
  if (!directory) return error::Error::from_errno(errno);
  Page page;
  std::uint64_t read = 0;
  for (;;) {
    // readdir answers null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* raw = ::readdir(directory.get());
    if (!raw) {
      if (errno != 0) return error::Error::from_errno(errno);
      return page;  // the folder ended: no next page
    }
    const std::string_view name = raw->d_name;
    if (name == "." || name == "..") continue;
    // Counts entries that are later filtered out as well. If 200 rows took 230 entries, next is
    // 230 and the following call skips just those. When the 200th row was the last entry, the
    // following page is empty.
    if (read++ < offset) continue;

    const std::filesystem::path path = real_folder / std::string(name);
    unsigned char type = raw->d_type;
    if (type == DT_UNKNOWN) {
      struct stat status {};
      // Some file systems leave the type unknown. lstat does not follow links, so a link is still
      // recognised and left out.
      if (::lstat(path.c_str(), &status) != 0) return error::Error::from_errno(errno);
      type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_LNK || hidden_from_tree(name)) continue;
    const bool is_folder = type == DT_DIR;
    if (!is_folder && !listed_path(path, text_shown)) continue;
    // The row shows the repaired name, while the path keeps the raw bytes and still opens the
    // file.
    page.entries.push_back({support::utf8::lossy(name), path, is_folder});
    if (page.entries.size() == kPageSize) {
      page.next = read;  // offset plus the raw entries read in this call
      return page;
    }
  }
}

Status trash(platform::Trash& trash, const Place& place) {
  // A failure returns here, before tidy.
  KIMBET_TRY(trash.trash({place.folder.get(), place.name, place.path}));
  tidy(place.path);
  return {};
}

// The prefix test spares ordinary folders that happen to be empty, and rmdir refuses a holding
// folder that still has something in it.
void tidy(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  const std::string name = parent.filename().native();
  if (!name.starts_with(kReplacedPrefix) || !support::utf8::valid(name)) return;
  ::rmdir(parent.c_str());
}

}  // namespace kimbet::filesystem
