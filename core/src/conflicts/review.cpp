/*
 * Compares a document's text with its file between two looks at the file's status, and answers
 * only when both give the same token. It works on its own copy because status may change the path,
 * and disk_text then reads the file under the followed name.
 */
#include "conflicts/review.h"

#include "conflicts/difference.h"
#include "conflicts/status.h"
#include "filesystem/read.h"
#include "filesystem/status.h"

namespace kimbet::conflicts {
namespace {

messages::Message too_large() {
  return messages::Message("backend.limit").label("subject", "ui.diff").value("limit", "20 MiB");
}

// The file's text, empty for an untitled document or a vanished file.
Result<std::string> disk_text(const document::Document& copy, const FileStatus& seen) {
  if (!copy.path || seen.state == "missing") return std::string();
  const struct stat examined = KIMBET_TRY(filesystem::status_of(*copy.path));
  // The size is checked before the file is loaded; exactly 20,971,520 bytes still passes.
  if (static_cast<std::uint64_t>(examined.st_size) > kMostComparedBytes) return too_large();
  return KIMBET_TRY(filesystem::read(*copy.path)).text.to_string();
}

}  // namespace

Result<Review> review(document::Document copy, const std::function<void()>& after_read) {
  const FileStatus first = status(copy);
  if (first.state == "unavailable")
    return first.message ? *first.message : error::Error(messages::Message("ui.errorIo"));
  if (copy.text.bytes() > kMostComparedBytes) return too_large();
  const std::string disk = KIMBET_TRY(disk_text(copy, first));
  if (after_read) after_read();
  if (status(copy).token != first.token) return error::Error::conflict();
  Difference compared = difference(disk, copy.text.to_string());
  return Review{copy.revision, first.token, std::move(compared.text), compared.truncated};
}

}  // namespace kimbet::conflicts
