#pragma once
// A folder of a job's own, removed with what it holds when its owner lets go of it, unless
// it was kept: a PDF preview's folder, and an HTML export's pictures until they are in place.
// While held it is locked as the file layer's temporaries are, so that no sweep takes it.

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "error/result.h"
#include "filesystem/temporary.h"

namespace kimbet::conversion::jobs {

class Folder {
 public:
  // A new folder in `parent` under one of the file layer's temporary names, with the
  // permissions `mode` less the umask. Fails with Io.
  static Result<Folder> create(const std::filesystem::path& parent, mode_t mode);
  // The same in the system's temporary folder, for this user only.
  static Result<Folder> create_in_temporary();

  Folder(Folder&& other) noexcept : made_(std::exchange(other.made_, {})) {}
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::filesystem::path& path() const { return made_.path; }
  // Lets go of the folder, which has been moved away from its temporary name: it is no
  // longer removed, nor locked.
  void kept();

 private:
  explicit Folder(filesystem::TemporaryFile made) : made_(std::move(made)) {}
  filesystem::TemporaryFile made_;  // its path empty once moved from or kept
};

}  // namespace kimbet::conversion::jobs
