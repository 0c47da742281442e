#include "conversion/jobs/folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "filesystem/temporary.h"
#include "support/rename.h"

namespace kimbet::conversion::jobs {
namespace {

constexpr int kNameAttempts = 100;

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

Result<Folder> Folder::create(const std::filesystem::path& parent, mode_t mode) {
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path path = parent / filesystem::temporary_name();
    if (::mkdir(path.c_str(), mode) == 0) return Folder(std::move(path));
    if (errno != EEXIST || attempt == kNameAttempts) return error::Error::from_errno(errno);
  }
}

Result<Folder> Folder::create_in_temporary() {
  std::error_code failure;
  const std::filesystem::path system = std::filesystem::temp_directory_path(failure);
  if (failure) return error::Error::from_io_error(failure);
  return create(system, 0700);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) remove_quietly(path_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

Folder::~Folder() {
  if (!path_.empty()) remove_quietly(path_);
}

Status Folder::keep_as(const std::filesystem::path& target) {
  const std::error_code failure =
      support::rename_apart(AT_FDCWD, path_.native(), AT_FDCWD, target.native());
  if (failure) return error::Error::from_io_error(failure);
  path_.clear();
  return {};
}

}  // namespace kimbet::conversion::jobs
