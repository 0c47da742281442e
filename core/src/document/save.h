#pragma once
// Saving a document without ever overwriting bytes it did not read. The document keeps the
// stamp of its file as last read, written or reconciled, and the SHA-256 of those bytes;
// a file whose stamp changed is compared by digest before anything is written, the checked
// write compares again before writing and before replacing, and a refusal is the Conflict
// error with one line in the conflict log and on standard error.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "document/document.h"
#include "error/result.h"
#include "filesystem/stamp.h"
#include "platform/recent.h"
#include "support/rope.h"

namespace kimbet::document {

// Whether the file at `path` is known to hold the document's saved bytes: its stamp is the
// document's, or (when the stamp changed and is not the one already known to differ) its
// digest is the document's; the stamp is then adopted. A stamp that differs in its bytes
// is remembered as `differing_stamp`, so asking again costs a status read, not a digest.
// Any failure to read the file gives false.
bool reconcile(Document& document, const std::filesystem::path& path);

// Writes the document to `target`, or to its own path without one: true once the file is
// durably in place, false for a clean document whose file is unchanged (nothing written).
// Fails with "backend.saveFirst" with neither; the errors of filesystem::destination and
// filesystem::write_checked ("backend.readonlyFile", "backend.unencodable", Io, ...); and
// Conflict, after a log line, when the file changed outside since it was read or written.
// After a write the document is clean, names the file written and describes it by stamp
// and digest; the bookkeeping that goes with a save is finish_save's.
// With `when` Always, a clean document is written as well (keeping the editor's version
// over an outside change writes it whether or not it was edited).
enum class Write { WhenEdited, Always };
Result<bool> save_file(Document& document, database::Database& database,
                       const std::optional<std::filesystem::path>& target,
                       Write when = Write::WhenEdited);

// The bookkeeping of a document whose file save_file wrote: the stale temporary files of
// ours in its folder are removed, its authorship goes with the file (or the file's stored
// row is dropped), its recovery journal is cleared and the file is noted in the recent list
// (and the system's list `system`). Failures are written to standard error: the file is
// safely on disk whatever they are.
void finish_save(Document& document, database::Database& database, platform::recent::List& system);

// save_file, then finish_save when it wrote; answers the new info.
Result<DocumentInfo> save(Document& document, database::Database& database,
                          platform::recent::List& system,
                          const std::optional<std::filesystem::path>& target,
                          Write when = Write::WhenEdited);

// Logs "Save conflict {step} for {path}: expected {stamp}, found {stamp now}; {reason}" in
// the database's conflict log and on standard error, and answers the Conflict error.
error::Error conflict(const database::Database& database, std::string_view step,
                      const std::filesystem::path& path,
                      const std::optional<filesystem::Stamp>& expected, std::string_view reason);

// The text as the pieces the rope holds it in, for the writers of the filesystem module.
// The views stay valid while the rope is unchanged.
std::vector<std::string_view> pieces(const support::Rope& text);

}  // namespace kimbet::document
