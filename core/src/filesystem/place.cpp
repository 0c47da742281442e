/*
 * Reaches an item by opening its folder and keeping its name beside the descriptor, so later calls
 * act on that folder even if its path changes. place_within resolves the parent, compares it with
 * the root by name, then has open_beneath walk there again from the root's descriptor, since the
 * comparison may be out of date by then. place_of has no root and opens the resolved parent
 * directly.
 */
#include "filesystem/place.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "filesystem/paths.h"

namespace kimbet::filesystem {
namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool is_name(const std::filesystem::path& name) {
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

Result<Descriptor> open_folder(const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  Descriptor folder(::open(path.c_str(), kFolderFlags));
  if (!folder) return error::Error::from_errno(errno);
  return folder;
}

Result<Descriptor> open_beneath(int root_folder, const std::filesystem::path& root,
                                const std::filesystem::path& inner) {
  // Computed from the text alone: root "/a" and inner "/a/b/c" give "b/c", equal paths give ".",
  // which opens the root itself, and "/x" gives "../x", refused with EXDEV as the kernel does for
  // an escape.
  std::filesystem::path relative = inner.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return error::Error::from_errno(EXDEV);
  ::open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  Descriptor folder(
      static_cast<int>(::syscall(SYS_openat2, root_folder, relative.c_str(), &how, sizeof how)));
  if (!folder) return error::Error::from_errno(errno);
  return folder;
}

Result<std::optional<Place>> place_within(int root_folder, const std::filesystem::path& root,
                                          const std::filesystem::path& path) {
  KIMBET_TRY(passable(path));
  // A bare "a.md" has an empty parent, which realpath cannot resolve, so the path is made absolute
  // first.
  const std::filesystem::path absolute =
      path.is_absolute() ? path : std::filesystem::absolute(path);
  const std::filesystem::path name = absolute.filename();
  if (!is_name(name)) return std::optional<Place>();
  const std::filesystem::path parent = KIMBET_TRY(filesystem::canonical(absolute.parent_path()));
  if (!within(parent, root)) return std::optional<Place>();
  Descriptor folder = KIMBET_TRY(open_beneath(root_folder, root, parent));
  return std::optional<Place>(Place{std::move(folder), name.native(), parent / name});
}

Result<Place> place_of(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (!is_name(name)) return error::Error::from_errno(EINVAL);
  const std::filesystem::path parent = KIMBET_TRY(filesystem::canonical(path.parent_path()));
  Descriptor folder = KIMBET_TRY(open_folder(parent));
  return Place{std::move(folder), name.native(), parent / name};
}

std::optional<struct stat> entry_status(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return status;
}

bool holds_folder(int folder, const std::string& name) {
  struct stat status {};
  // Flag 0 follows a link, unlike entry_status; a dangling link makes the call fail and counts as
  // no folder.
  return ::fstatat(folder, name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace kimbet::filesystem
