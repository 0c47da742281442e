#include "conflicts/status.h"

#include <sys/stat.h>

#include <map>
#include <system_error>
#include <vector>

#include "document/save.h"
#include "filesystem/names.h"
#include "filesystem/stamp.h"
#include "filesystem/status.h"
#include "support/ranked_mutex.h"

namespace kimbet::conflicts {
namespace {

constexpr mode_t kAnyoneWrites = 0222;

FileStatus unavailable_file(std::string state, const std::filesystem::path& path) {
  return FileStatus{true, std::move(state), "missing",
                    error::Error(messages::Message("backend.unavailableFile").value("path", path)),
                    std::nullopt};
}

// Digests of the files looked at for a vanished document file, by path and stamp: the poll
// looks again at every check, and an unchanged file (same stamp, status change time
// included) needs reading once. Emptied when it grows past its bound.
constexpr std::size_t kMostCachedDigests = 4'096;
using DigestCache = support::Locked<std::map<std::string, std::string>, support::Rank::kLeaf>;

DigestCache& cached_digests() {
  static DigestCache* const cache = new DigestCache;  // never destroyed: used until exit
  return *cache;
}

std::optional<std::string> digest_of(const std::filesystem::path& path,
                                     const filesystem::Stamp& stamp) {
  const std::string key = stamp.text() + "\n" + path.native();
  if (auto cached = cached_digests().lock(); cached->contains(key)) return cached->at(key);
  auto digest = filesystem::digest(path);
  if (!digest || !*digest) return std::nullopt;
  auto cached = cached_digests().lock();
  if (cached->size() >= kMostCachedDigests) cached->clear();
  cached->emplace(key, **digest);
  return **digest;
}

// The file the document's vanished file became in its folder, if any.
std::optional<std::filesystem::path> renamed(const document::Document& document) {
  const std::filesystem::path& path = *document.path;
  if (!path.has_parent_path() || !path.has_filename() || path.filename() == "." ||
      path.filename() == "..")
    return std::nullopt;
  const std::optional<filesystem::FileId> known =
      document.stamp ? document.stamp->file_id() : std::nullopt;
  std::vector<std::filesystem::path> candidates;
  std::error_code failure;
  for (std::filesystem::directory_iterator entry(path.parent_path(), failure), end;
       !failure && entry != end; entry.increment(failure)) {
    std::error_code unreadable;
    const std::filesystem::path& candidate = entry->path();
    if (!filesystem::document_path(candidate) || !entry->is_regular_file(unreadable)) continue;
    auto stamp = filesystem::stamp(candidate);
    if (!stamp || !document.stamp) continue;
    if (known && stamp->file_id() == known) return candidate;
    if (stamp->size != document.stamp->size || !document.digest) continue;
    if (digest_of(candidate, *stamp) == document.digest) candidates.push_back(candidate);
  }
  if (candidates.size() == 1 && document.missing) return candidates.front();
  return std::nullopt;
}

}  // namespace

FileStatus status(document::Document& document) {
  if (!document.path) return FileStatus{false, "ready", "unsaved", std::nullopt, std::nullopt};
  const std::filesystem::path path = *document.path;
  const auto examined = filesystem::status_if_any(path);
  if (!examined || !examined.value()) {
    const bool nothing_there = examined.ok();
    if (nothing_there) {
      if (auto moved = renamed(document)) {
        // The stamp stays what the document read: reconciling it with the file under its
        // new name tells a plain move ("ready") from a move and a change ("changed").
        document.path = std::move(*moved);
        document.missing = false;
        FileStatus followed = status(document);
        followed.info = document.info();
        return followed;
      }
    }
    document.missing = true;
    return unavailable_file(nothing_there ? "missing" : "unavailable", path);
  }
  document.missing = false;
  const bool same = document::reconcile(document, path);
  auto stamp = filesystem::stamp(path);
  const bool writable = (examined.value()->st_mode & kAnyoneWrites) != 0;
  return FileStatus{!same,
                    !writable ? "readonly"
                    : same    ? "ready"
                              : "changed",
                    stamp ? stamp->text() : "unavailable", std::nullopt, std::nullopt};
}

}  // namespace kimbet::conflicts
