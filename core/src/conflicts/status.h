#pragma once
// The state of an open document's file on disk: whether the file still holds what the
// document last read or wrote, whether it may be written, and a token naming what is on
// disk now, which the conflict steps take back so that nothing is overwritten when the
// file changed in between. A document whose file another program renamed within its
// folder follows it to the new name.

#include <filesystem>
#include <optional>
#include <string>

#include "document/document.h"
#include "document/info.h"
#include "error/error.h"

namespace kimbet::conflicts {

struct FileStatus {
  bool external = false;  // the file is not what the document knows, or cannot be checked
  std::string state;      // "ready", "changed", "readonly", "missing" or "unavailable"
  // The file's stamp as "{size}:{modified}:{id}"; "unsaved" without a file, "missing"
  // when the file cannot be examined, "unavailable" when no stamp can be taken.
  std::string token;
  std::optional<error::Error> message;  // why the file cannot be used
  // The document's description, only when it has just followed its file to a new name.
  std::optional<document::DocumentInfo> info;
};

// Examines the file of a locked document (or of the caller's own copy). Never fails: every
// problem is a state. Notes in the document whether its file could not be examined at this
// check (`missing`) and lets reconciliation adopt the stamp of a file rewritten with the
// same bytes. When the file is gone, looks in its folder for it under a new name: a
// document file with the same device and inode is followed at once; otherwise the one
// document file of the same size and digest, and only when the file was already missing at
// the previous check. Following changes the document's path and sets `info`; the state is
// then that of the file under its new name, compared with what the document read.
FileStatus status(document::Document& document);

}  // namespace kimbet::conflicts
