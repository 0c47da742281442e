/*
 * Renames without replacing an existing target, leaving the check to the kernel where it can do it
 * in one step.
 */
#include "support/rename.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace kimbet::support {

std::error_code rename_apart(int from_folder, const std::string& from, int to_folder,
                             const std::string& to) {
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  // These two can mean that the file system or kernel lacks the flag; other errors are final.
  if (errno != EINVAL && errno != ENOSYS) return {errno, std::system_category()};
  struct stat status {};
  // Links are not followed, so even a dangling one counts as existing.
  if (::fstatat(to_folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return std::make_error_code(std::errc::file_exists);
  if (::renameat(from_folder, from.c_str(), to_folder, to.c_str()) != 0)
    return {errno, std::system_category()};
  return {};
}

}  // namespace kimbet::support
