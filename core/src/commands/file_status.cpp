/*
 * Works out the state of a document's file from one stat call, a reconciliation and a fresh stamp,
 * and turns such a state into the reply's JSON.
 */
#include "commands/file_status.h"

#include <sys/stat.h>

#include <cerrno>

#include "document/save.h"
#include "filesystem/stamp.h"

namespace kimbet::commands {

nlohmann::json to_json(const FileStatus& status) {
  return {{"external", status.external},
          {"message", status.message ? status.message->to_value() : nlohmann::json(nullptr)},
          {"state", status.state},
          {"token", status.token}};
}

FileStatus file_status(document::Document& document) {
  if (!document.path) return FileStatus{false, "ready", "unsaved", std::nullopt};
  const std::filesystem::path path = *document.path;
  struct stat examined {};
  const bool readable = ::stat(path.c_str(), &examined) == 0;
  // errno is kept at once, because a later call may overwrite it.
  const int failure = readable ? 0 : errno;
  document.missing = !readable;
  if (!readable) {
    return FileStatus{
        true, failure == ENOENT ? "missing" : "unavailable", "missing",
        error::Error(messages::Message("backend.unavailableFile").value("path", path))};
  }
  const bool same = document::reconcile(document, path);
  auto stamp = filesystem::stamp(path);
  // One write bit of any class is enough: 0644 & 0222 leaves 0200, 0444 leaves 0. Below,
  // "readonly" wins over "changed", and `external` still tells that the contents differ.
  const bool writable = (examined.st_mode & 0222) != 0;
  return FileStatus{!same,
                    !writable ? "readonly"
                    : same    ? "ready"
                              : "changed",
                    stamp.ok() ? stamp->text() : "unavailable", std::nullopt};
}

}  // namespace kimbet::commands
