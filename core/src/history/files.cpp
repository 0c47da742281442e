#include "history/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kimbet::history {

bool gone(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 || errno != ENOENT) return false;
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  struct stat folder {};
  return ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
         ::access(parent.c_str(), R_OK | X_OK) == 0;
}

}  // namespace kimbet::history
