#pragma once
// A folder of a job's own, removed with what it holds when its owner lets go of it, unless
// it was kept: a PDF preview's folder, and an HTML export's pictures until they are in place.

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "error/result.h"

namespace kimbet::conversion::jobs {

class Folder {
 public:
  // A new folder in `parent` under one of the file layer's temporary names, with the
  // permissions `mode` less the umask. Fails with Io.
  static Result<Folder> create(const std::filesystem::path& parent, mode_t mode);
  // The same in the system's temporary folder, for this user only.
  static Result<Folder> create_in_temporary();

  Folder(Folder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::filesystem::path& path() const { return path_; }
  // Renames the folder to `target`, which must not exist, and lets go of it there: it is no
  // longer removed. Fails with Io, the folder still held.
  Status keep_as(const std::filesystem::path& target);

 private:
  explicit Folder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;  // empty once moved from or kept
};

}  // namespace kimbet::conversion::jobs
