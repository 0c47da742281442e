/*
 * Wraps stat and lstat so that a failed call comes back as an error made from errno.
 */
#include "filesystem/status.h"

#include <cerrno>

namespace kimbet::filesystem {

Result<struct stat> status_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return error::Error::from_errno(errno);
  return status;
}

Result<std::optional<struct stat>> status_if_any(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) return std::optional(status);
  // Only ENOENT means absence; ENOTDIR, from a plain file used as a folder on the way, stays an
  // error.
  if (errno == ENOENT) return std::nullopt;
  return error::Error::from_errno(errno);
}

Result<struct stat> link_status_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return error::Error::from_errno(errno);
  return status;
}

Result<struct stat> regular_status_of(const std::filesystem::path& path) {
  const struct stat status = KIMBET_TRY(status_of(path));
  // The status is that of a link's target, so a link to a regular file passes.
  if (!S_ISREG(status.st_mode))
    return messages::Message("backend.invalid").label("subject", "backend.path");
  return status;
}

}  // namespace kimbet::filesystem
