#pragma once
// Whether a suite runs in a mount namespace of its own (its CTest entry runs it under
// core/tests/filesystem/own_mounts), where it may mount file systems that refuse writes
// without touching the host's.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kimbet::testing {

// True when this process's mount namespace is not its parent's (the test runner's), or
// when it runs in a user namespace of its own: there a mount is either its own namespace's
// or refused, and the parent's namespace cannot be looked at.
inline bool own_mount_namespace() {
  std::ifstream map("/proc/self/uid_map");
  std::string inside, outside, count;
  map >> inside >> outside >> count;
  if (!(inside == "0" && outside == "0" && count == "4294967295")) return true;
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
