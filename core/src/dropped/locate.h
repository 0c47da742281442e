#pragma once
// Finding a file dropped onto the front end without its path: by name, size and time,
// in a few given folders and one level below them, within a bound of entries and time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kimbet::dropped {

struct Target {
  std::string name;           // compared byte for byte
  std::uint64_t size = 0;     // bytes
  std::int64_t modified = 0;  // milliseconds since the Unix epoch
};

// The one regular file (links followed) named like the target, of its size and within
// 2,000 ms of its time, directly in one of `folders`, or (only when none is there) in a
// direct subfolder not starting with "."; none when there is no such file or more than
// one. Examines at most `entry_limit` entries and stops once `budget` has passed. Never
// fails: unreadable folders and entries are skipped.
std::optional<std::filesystem::path> locate(const std::vector<std::filesystem::path>& folders,
                                            const Target& target, std::uint64_t entry_limit,
                                            std::chrono::steady_clock::duration budget);

}  // namespace kimbet::dropped
