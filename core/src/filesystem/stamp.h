#pragma once
// What the core remembers of a file on disk, and the digest of its bytes. A save compares
// both against the disk so that it never overwrites bytes it did not read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "error/result.h"

namespace kimbet::filesystem {

// Files larger than this get no content digest; they are checked by stamp alone.
inline constexpr std::uint64_t kDigestLimit = 33'554'432;

// Device and inode of a file: what stays the same while a file is edited in place.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct Stamp {
  // Modification time in nanoseconds since 1970-01-01T00:00:00Z; 0 for a time before it.
  unsigned __int128 modified = 0;
  // "{device}:{inode}:{ctime seconds}:{ctime nanoseconds}". The status-change time
  // changes with every write, rename into place, permission or link change.
  std::string id;
  std::uint64_t size = 0;

  // Device and inode parsed from `id` (unsigned decimals, a leading "+" accepted); none
  // when the text has fewer than two fields or either is not such a number.
  std::optional<FileId> file_id() const;
  // "{size}:{modified}:{id}", the form conflict messages use.
  std::string text() const;

  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// The stamp of the file at `path`, links followed. Fails with Io.
Result<Stamp> stamp(const std::filesystem::path& path);

// SHA-256 of the file's bytes as 64 lower-case hex digits; none for a file larger than
// kDigestLimit. Fails with Io.
Result<std::optional<std::string>> digest(const std::filesystem::path& path);

}  // namespace kimbet::filesystem
