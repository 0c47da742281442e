/*
 * Creates, hands over and deletes a job's folder; a non-empty made_.path marks the object that
 * must delete it.
 */
#include "conversion/jobs/folder.h"

#include <system_error>

namespace kimbet::conversion::jobs {
namespace {

// Drops errors, since the destructor and the noexcept move have no way to report them.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

Result<Folder> Folder::create(const std::filesystem::path& parent, mode_t mode) {
  return Folder(KIMBET_TRY(filesystem::create_temporary_folder(parent, mode)));
}

Result<Folder> Folder::create_in_temporary() {
  std::error_code failure;
  const std::filesystem::path system = std::filesystem::temp_directory_path(failure);
  if (failure) return error::Error::from_io_error(failure);
  return create(system, 0700);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this test, assigning a folder to itself would delete it while still in use.
  if (this != &other) {
    if (!made_.path.empty()) remove_quietly(made_.path);
    made_ = std::exchange(other.made_, {});
  }
  return *this;
}

Folder::~Folder() {
  if (!made_.path.empty()) remove_quietly(made_.path);
}

void Folder::kept() {
  made_ = {};
}

}  // namespace kimbet::conversion::jobs
