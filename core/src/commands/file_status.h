#pragma once
// The state of an open document's file on disk, as the "statuses" poll and the "status"
// request report it: whether the file still holds what the document last read or wrote,
// whether it may be written, and a token naming what is on disk now, which the conflict
// steps take back so that nothing is overwritten when the file changed in between.
//
// A file that another program renamed within its folder is not followed to its new name
// in this build: it reports "missing" until it is opened again.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "document/document.h"
#include "error/error.h"

namespace kimbet::commands {

struct FileStatus {
  bool external = false;  // the file is not what the document knows, or cannot be checked
  std::string state;      // "ready", "changed", "readonly", "missing" or "unavailable"
  // The file's stamp as "{size}:{modified}:{id}"; "unsaved" without a file, "missing"
  // when the file cannot be examined, "unavailable" when no stamp can be taken.
  std::string token;
  std::optional<error::Error> message;  // why the file cannot be used
};

// The reply value: "external", "message" (the error object, or null), "state", "token".
nlohmann::json to_json(const FileStatus& status);

// Examines the file of a locked document. Never fails: every problem is a state. Notes in
// the document whether its file could not be examined (`missing`), and lets reconciliation
// adopt the stamp of a file rewritten with the same bytes.
FileStatus file_status(document::Document& document);

}  // namespace kimbet::commands
