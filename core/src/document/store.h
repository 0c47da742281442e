#pragma once
// The rows of documents: the recovery journal (one `recovery` row per document with unsaved
// edits, one `edits` row per logged batch, and the copy file in the recovery folder that
// the batches start from: the file named by the id, or for a restarted journal whose new
// copy is not yet moved there, "<id>.new" while its row marks it; until a copy written on a
// thread of its own is in place, the saved file its row names) and the authorship of
// saved files (`authorship` rows: the AI-written spans of a file, tied to the digest of the
// text they were made for). Every failure is the Database kind unless said otherwise.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "database/schema.h"
#include "document/records.h"
#include "edits/change.h"
#include "error/result.h"

namespace kimbet::document::store {

// The `recovery`, `edits` and `authorship` tables, with the columns added later.
std::span<const database::Step> tables();

// Recovery journal -----------------------------------------------------------------------

// Logs one batch under the revision it produced: true when logged, false when that revision
// is already logged (the earlier batch stays). Fails when no journal exists. The row is
// durable when this answers; batches logged by other threads at the same time share its
// commit (Database::grouped).
Result<bool> append(database::Database& database, std::string_view id, std::uint64_t revision,
                    const std::vector<edits::Change>& batch);
// Starts a journal and logs its first batch in one commit (shared as append's is), so that
// starting a journal costs no commit of its own: either both rows are stored (an existing journal
// keeps its first description, an existing batch stays as it is) or neither. `saved`, when
// given, is the saved file the batches start from while the copy is not in place yet
// (read_base). Answers as append does; Invalid for a path that is not valid UTF-8.
Result<bool> begin_with(database::Database& database, const Recovery& recovery,
                        std::uint64_t revision, const std::vector<edits::Change>& batch,
                        const std::optional<SavedBase>& saved = std::nullopt);
// Drops every logged batch of a journal.
Status reset_edits(database::Database& database, std::string_view id);
// Whether a journal of the id exists, batches or not.
Result<bool> has_journal(database::Database& database, std::string_view id);
// Whether a journal of the id exists and its description names the file `path`; Invalid
// when the description does not read.
Result<bool> journal_names(database::Database& database, std::string_view id,
                           const std::filesystem::path& path);
// The file a restart writes the journal's new copy to ("<id>.new" in the recovery folder)
// before restart_with makes it the copy the batches start from.
std::filesystem::path restart_copy(const database::Database& database, std::string_view id);
// Starts the journal of `recovery.id` again in one commit (shared as append's is): its
// description replaced, its authorship and batches dropped, `batch` logged under `revision`
// and the copy at restart_copy marked as the one the batches start from. Either all of it
// is stored or none; the journal names no saved file any more. Invalid for a path that is
// not valid UTF-8.
Status restart_with(database::Database& database, const Recovery& recovery, std::uint64_t revision,
                    const std::vector<edits::Change>& batch);
// Puts a restart's copy in place for good: when the journal marks one, moves it over the
// file named by the id (if it is not there already), flushes the folder, then unmarks the
// journal. Nothing without a mark. A failed move is Io and keeps the mark, so the journal
// reads as before.
Status settle_restart(database::Database& database, std::string_view id);
// The file the journal's batches start from: the restart's copy while the journal marks it
// and it is still there, else the file named by the id.
Result<std::filesystem::path> base_copy_path(database::Database& database, std::string_view id);
// The saved file the journal's batches start from while its copy is not in place, none
// without a journal or without one named; Invalid when the stored text does not read.
Result<std::optional<SavedBase>> saved_base(database::Database& database, std::string_view id);
// The highest logged revision, none without batches.
Result<std::optional<std::uint64_t>> last_revision(database::Database& database,
                                                   std::string_view id);
// The logged batches in revision order; one that does not read fails the call (Invalid).
Result<std::vector<std::vector<edits::Change>>> changes(database::Database& database,
                                                        std::string_view id);
// Every journal, `edited` set to its newest batch time. A description that does not read is
// skipped with a line "Recovery: {}" on standard error, so one damaged row never hides the
// other documents' unsaved work.
Result<std::vector<Recovery>> recoveries(database::Database& database);
// Removes the journal with its batches, then moves its copy files aside under fresh ids,
// which no journal names, and deletes them on a thread of their own: a copy written for
// the id right after this answers is never touched, and one a crash left aside goes with
// remove_stray_copies. A missing copy is fine; a failure to move one aside is Io, the rows
// being gone already.
Status clear_recovery(database::Database& database, std::string_view id);
// Removes the files of the recovery folder that no journal names and that have the form of
// a document id: copies written ahead of a first edit that never came, copies moved aside
// by clear_recovery, left by a process that ended before removing them; and the restart
// copies ("<id>.new") that their journal does not mark. Runs once at start, before any
// document is open. Failures are left alone.
void remove_stray_copies(database::Database& database);
// Saves the authorship with an existing journal (none: nothing happens).
Status set_recovery_authorship(database::Database& database, std::string_view id,
                               std::uint64_t revision, const std::vector<edits::Span>& spans);
// The saved authorship, none without a journal or without saved spans; Invalid when the
// text does not read.
Result<std::optional<Kept>> recovery_authorship(database::Database& database, std::string_view id);

// Authorship of saved files --------------------------------------------------------------

struct FileAuthorship {
  std::string digest;  // of the file text the spans belong to
  std::vector<edits::Span> spans;
};
// The stored spans of a file, none without a row; Invalid when they do not read.
Result<std::optional<FileAuthorship>> authorship(database::Database& database,
                                                 const std::filesystem::path& path);
// Stores the spans of a file; an empty list forgets the row instead.
Status set_authorship(database::Database& database, const std::filesystem::path& path,
                      std::string_view digest, const std::vector<edits::Span>& spans);
Status forget_authorship(database::Database& database, const std::filesystem::path& path);
// Re-keys the rows at or under `from` (component by component); a row already at the new
// path is replaced by the moved one. Stops at the first failure.
Status relocate_authorship(database::Database& database, const std::filesystem::path& from,
                           const std::filesystem::path& to);

}  // namespace kimbet::document::store
