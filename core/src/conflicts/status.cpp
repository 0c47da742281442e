#include "conflicts/status.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "document/save.h"
#include "filesystem/names.h"
#include "filesystem/stamp.h"

namespace kimbet::conflicts {
namespace {

constexpr mode_t kAnyoneWrites = 0222;

FileStatus unavailable_file(std::string state, const std::filesystem::path& path) {
  return FileStatus{true, std::move(state), "missing",
                    error::Error(messages::Message("backend.unavailableFile").value("path", path)),
                    std::nullopt};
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
    auto digest = filesystem::digest(candidate);
    if (digest && *digest && **digest == *document.digest) candidates.push_back(candidate);
  }
  if (candidates.size() == 1 && document.missing) return candidates.front();
  return std::nullopt;
}

}  // namespace

nlohmann::json to_json(const FileStatus& status) {
  nlohmann::json out = {
      {"external", status.external},
      {"message", status.message ? status.message->to_value() : nlohmann::json(nullptr)},
      {"state", status.state},
      {"token", status.token}};
  if (status.info) out["info"] = document::to_json(*status.info);
  return out;
}

FileStatus status(document::Document& document) {
  if (!document.path) return FileStatus{false, "ready", "unsaved", std::nullopt, std::nullopt};
  const std::filesystem::path path = *document.path;
  struct stat examined {};
  if (::stat(path.c_str(), &examined) != 0) {
    const int failure = errno;
    if (failure == ENOENT) {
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
    return unavailable_file(failure == ENOENT ? "missing" : "unavailable", path);
  }
  document.missing = false;
  const bool same = document::reconcile(document, path);
  auto stamp = filesystem::stamp(path);
  const bool writable = (examined.st_mode & kAnyoneWrites) != 0;
  return FileStatus{!same,
                    !writable ? "readonly"
                    : same    ? "ready"
                              : "changed",
                    stamp ? stamp->text() : "unavailable", std::nullopt, std::nullopt};
}

}  // namespace kimbet::conflicts
