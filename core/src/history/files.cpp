/*
 * Tells a deleted file from one that is only out of reach by checking its parent folder too.
 */
#include "history/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "filesystem/status.h"

namespace kimbet::history {

bool gone(const std::filesystem::path& path) {
  const auto status = filesystem::status_if_any(path);
  if (!status || status.value()) return false;
  std::filesystem::path parent = path.parent_path();
  // A bare name such as "a.md" lies in the working folder.
  if (parent.empty()) parent = ".";
  const auto folder = filesystem::status_of(parent);
  return folder && S_ISDIR(folder.value().st_mode) && ::access(parent.c_str(), R_OK | X_OK) == 0;
}

}  // namespace kimbet::history
