#pragma once
// The two ways out of an outside change: taking the disk version (prepare it as a
// snapshot, which the front end reads in chunks, then adopt it) or keeping the editor's
// (save it over the file). Whatever is given up is first written to a side copy next to
// the file. Each step names what the writer saw: the file's status token, the document's
// revision or the snapshot's token, and refuses when that is no longer so.
//
// Locks: the snapshot table before a document (adopt holds both); prepare releases the
// document before it stores its snapshot; keep mine takes the file lock, then holds the
// document across its side copy, its checks and the save.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/info.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::conflicts {

struct Prepared {
  std::string token;                            // the snapshot's token
  document::DocumentInfo info;                  // of the disk version
  std::optional<std::filesystem::path> backup;  // side copy of the editor's unsaved text
};

struct Kept {
  document::DocumentInfo info;                  // after the save
  std::optional<std::filesystem::path> backup;  // side copy of the file as it was
};

// Reads the file of document `id` as its disk version and stores it as the document's
// snapshot (replacing an earlier one), at revision `revision` + 1. A document with unsaved
// edits first has them written to a "mine" side copy in its own encoding, or in UTF-8 when
// that encoding cannot hold them. Fails with "backend.closed"; Revision when the document is
// not at `revision`; Conflict when `expected` is given and is not the file's token, or the
// file changed while it was read; "backend.saveFirst" without a file; the errors of reading
// and of writing the side copy. Nothing is stored on failure.
Result<Prepared> prepare(Engine& engine, std::string_view id, std::uint64_t revision,
                         const std::optional<std::string>& expected);

// Puts the snapshot with `token` in place of the open document `id` (clean, at the snapshot's
// revision), after recording the editor's text in its history; the disk text is recorded as
// an "external" version. Fails with Revision when there is no such snapshot or the document
// was edited since it was prepared (the snapshot stays), "backend.closed", and the error of
// clearing the document's recovery journal; the document is unchanged then.
Result<document::DocumentInfo> adopt(Engine& engine, std::string_view id, std::string_view token);

// Saves the editor's text of document `id` over its file, edited or not, after copying the
// file to a "disk" side copy; a vanished file is written anew without a copy. `after_copy`,
// when given, runs between the copy and the second look at the file (a test changes the
// file there). Fails with "backend.closed"; Revision when the document is not at
// `revision`; Conflict when the file's token is not `expected`, before or after the copy
// (a copy made stays); "backend.saveFirst" without a file; the errors of the side copy and
// of the save, which leave the document as it was.
Result<Kept> keep_mine(Engine& engine, std::string_view id, std::uint64_t revision,
                       std::string_view expected, const std::function<void()>& after_copy = {});

}  // namespace kimbet::conflicts
