#pragma once
// Whether a suite runs in a mount namespace of its own (its CTest entry runs it under
// core/tests/filesystem/own_mounts), where it may mount file systems that refuse writes
// without touching the host's.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kimbet::testing {

// True when this process's mount namespace is not its parent's (the test runner's).
inline bool own_mount_namespace() {
  std::error_code failed;
  const auto ours = std::filesystem::read_symlink("/proc/self/ns/mnt", failed);
  if (failed) return false;
  const auto parents = std::filesystem::read_symlink(
      std::filesystem::path("/proc") / std::to_string(::getppid()) / "ns" / "mnt", failed);
  return !failed && ours != parents;
}

// Why the suite has no mount namespace of its own, for its skipped cases to say.
inline std::string no_mount_namespace() {
  const char* refused = std::getenv("KIMBET_NO_MOUNT_NAMESPACE");
  return refused ? refused : "not run under core/tests/filesystem/own_mounts";
}

}  // namespace kimbet::testing
