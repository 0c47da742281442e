/*
 * Moves a file to a name that must be free, letting the kernel refuse a taken one where it can.
 */
#include "filesystem/rename.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>

namespace kimbet::filesystem {

std::error_code rename_apart(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these two errors, which an unsupported flag or call gives, lead to the fallback; EEXIST
  // returns here.
  if (errno != EINVAL && errno != ENOSYS) return {errno, std::system_category()};
  std::error_code failed;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, failed)))
    return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return {errno, std::system_category()};
  return {};
}

}  // namespace kimbet::filesystem
