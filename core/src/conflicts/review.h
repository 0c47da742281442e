#pragma once
// The conflict review: the difference from the file on disk to the editor's text, made on
// a copy of the document so that no lock is held while it is computed, together with the
// token of the file it was made from.

#include <cstdint>
#include <functional>
#include <string>

#include "document/document.h"
#include "error/result.h"

namespace kimbet::conflicts {

// The most bytes of text either side of a comparison may have (20 MiB).
inline constexpr std::uint64_t kMostComparedBytes = 20'971'520;

struct Review {
  std::uint64_t revision = 0;  // the document's revision when reviewed
  std::string token;           // the status token of the file the difference was made from
  std::string diff;            // from the disk text to the editor's text
  bool truncated = false;
};

// Compares a copy of an open document with its file: an untitled document or a vanished
// file against empty text. `after_read`, when given, runs between reading the file and the
// second look at it (a test changes the file there). Fails with the status's message (or
// "ui.errorIo") for a file that cannot be examined; "backend.limit" (label "subject" =
// "ui.diff", value "limit" = "20 MiB") for an editor text or a file over 20 MiB; the errors
// of reading the file (a folder or device is refused before it is opened); Conflict when
// the file changed while it was read.
Result<Review> review(document::Document copy, const std::function<void()>& after_read = {});

}  // namespace kimbet::conflicts
