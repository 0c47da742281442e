#pragma once
// database::Database: the one open connection to "kimbet.sqlite3" in the data folder,
// with the two paths that belong beside it (the recovery folder and the conflict log).
//
// Locking: the connection lock is the innermost lock of the process (a leaf of
// support/ranked_mutex.h). Callers may hold a document lock or any lock of theirs but a
// leaf while they call a method; a method takes no other lock and calls no other method of
// Database while it holds the connection lock, so the non-reentrant lock is never taken
// twice by one thread. Work that is not
// database work (files, the system's recent-documents list) runs after it is released.
//
// Statements of other modules (the version history in `history::store`) run through
// `with`, which hands them the connection under that lock:
//
//   Status history::store::seal(database::Database& database, const fs::path& path) {
//     return database.with([&](database::Connection& connection) {
//       return connection.run("UPDATE history_versions SET sealed=1 WHERE path=?1 AND sealed=0", path);
//     });
//   }
//
// The same rules hold inside `with`: no call of a Database method, no other lock, no
// file work. Statement texts are fixed; every value is bound (connection.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ai/config.h"
#include "config/settings.h"
#include "database/connection.h"
#include "database/records.h"
#include "document/change.h"
#include "error/result.h"
#include "session/window_snapshot.h"
#include "support/ranked_mutex.h"

namespace kimbet::database {

class Database {
 public:
  // Opens the database of a data folder: creates the folder and its "recovery" folder
  // (with missing parents; failures are Io), opens "kimbet.sqlite3" (write-ahead log,
  // synchronous FULL, foreign keys on), creates the schema and runs the column
  // migrations (failures are Database). Whatever was opened is closed on failure.
  static Result<Database> open(const std::filesystem::path& data);

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // "recovery" in the data folder: the copies that recovery journals start from.
  const std::filesystem::path& recovery_folder() const { return recovery_folder_; }
  // "conflicts.log" in the data folder (written by the safe-writing code).
  const std::filesystem::path& conflict_log() const { return conflict_log_; }

  // Runs `work(Connection&)` under the connection lock and answers what it answers.
  template <class F>
  std::invoke_result_t<F, Connection&> with(F&& work) {
    std::lock_guard guard(*lock_);
    return std::forward<F>(work)(connection_);
  }

  // Whether the settings row exists (none: a first run).
  Result<bool> has_settings();

  // Recent list -----------------------------------------------------------------------
  // Every failure below is the Database kind unless said otherwise.

  // Notes a path (kind "file" or "workspace") with the current time; a known path keeps
  // its row. An existing Markdown file noted as "file" also goes to the system's list.
  Status remember(const std::filesystem::path& path, std::string_view kind);
  Result<bool> remembers(const std::filesystem::path& path);
  // Forgets a path, then re-syncs the system list.
  Status forget(const std::filesystem::path& path);
  // Empties the list, then re-syncs (clears) the system list.
  Status clear_recent();
  // The 20 newest entries, newest first; `missing` when the path cannot be examined.
  Result<std::vector<Recent>> recent();
  // After `from` moved to `to`: re-keys the recent paths at or under `from` (component by
  // component; an existing row at the new path is replaced), re-syncs the system list when
  // any moved, then re-keys the stored authorship. Stops at the first failure without
  // undoing what was re-keyed. The version history follows with `history::store`.
  Status relocate(const std::filesystem::path& from, const std::filesystem::path& to);
  // Rebuilds the system list from the recent list: clears it, then notes the newest 20
  // existing Markdown files (oldest first, so the newest stands on top). Reports nothing;
  // a failed listing leaves the system list alone.
  void sync_recent_documents();

  // Workspace file index ---------------------------------------------------------------

  // One entry of the index: a file's path text and its size in bytes.
  struct IndexEntry {
    std::string path;
    std::uint64_t bytes = 0;
  };
  Status clear_index(std::string_view workspace);
  // Writes the entries in one transaction (a known path gets the new size): all or none.
  Status index_batch(std::string_view workspace, const std::vector<IndexEntry>& entries);
  Status index_remove(std::string_view workspace, std::string_view path);

  // Settings row -----------------------------------------------------------------------

  // The stored settings with retired theme ids replaced and spacing, heading rules and
  // theme settled; the defaults, untouched, when no row exists. A stored text that does
  // not read is Invalid (with line and column).
  Result<config::Settings> settings();
  // Validates (its error is answered unchanged, nothing written), then stores the record.
  Status set_settings(const config::Settings& settings);

  // Recovery journal -------------------------------------------------------------------

  // Starts a journal; an existing one keeps its first description. Invalid for a path
  // that is not valid UTF-8.
  Status begin_recovery(const Recovery& recovery);
  // Logs one batch under the revision it produced: true when logged, false when that
  // revision is already logged (the earlier batch stays). Fails when no journal exists.
  Result<bool> append(std::string_view id, std::uint64_t revision,
                      const std::vector<document::Change>& batch);
  // Drops every logged batch of a journal.
  Status reset_edits(std::string_view id);
  // The highest logged revision, none without batches.
  Result<std::optional<std::uint64_t>> last_revision(std::string_view id);
  // The logged batches in revision order; one that does not read fails the call (Invalid).
  Result<std::vector<std::vector<document::Change>>> changes(std::string_view id);
  // Every journal, `edited` set to its newest batch time. A description that does not
  // read is skipped with a line "Recovery: {}" on standard error, so one damaged row
  // never hides the other documents' unsaved work.
  Result<std::vector<Recovery>> recoveries();
  // Removes the journal with its batches, then its copy file (a missing copy is fine;
  // another failure is Io, the rows being gone already).
  Status clear_recovery(std::string_view id);
  // Saves the authorship with an existing journal (none: nothing happens).
  Status set_recovery_authorship(std::string_view id, std::uint64_t revision,
                                 const std::vector<document::Span>& spans);
  // The saved authorship, none without a journal or without saved spans; Invalid when
  // the text does not read.
  Result<std::optional<Kept>> recovery_authorship(std::string_view id);

  // Authorship of saved files ----------------------------------------------------------

  struct Authorship {
    std::string digest;  // of the file text the spans belong to
    std::vector<document::Span> spans;
  };
  // The stored spans of a file, none without a row; Invalid when they do not read.
  Result<std::optional<Authorship>> authorship(const std::filesystem::path& path);
  // Stores the spans of a file; an empty list forgets the row instead.
  Status set_authorship(const std::filesystem::path& path, std::string_view digest,
                        const std::vector<document::Span>& spans);
  Status forget_authorship(const std::filesystem::path& path);
  // Re-keys the rows at or under `from` (component by component); a row already at the
  // new path is replaced by the moved one. Stops at the first failure.
  Status relocate_authorship(const std::filesystem::path& from, const std::filesystem::path& to);

  // AI settings and model catalogue ----------------------------------------------------

  // The stored AI settings (older keys carried over, the bar limit clamped), the defaults
  // without a row; Invalid when the stored text does not read.
  Result<ai::config::Stored> ai_settings();
  Status set_ai_settings(const ai::config::Stored& settings);
  struct Catalog {
    std::optional<std::string> text;  // the last fetched catalogue, none when never stored
    std::int64_t checked = 0;         // Unix seconds of the last check, 0 when never
  };
  Result<Catalog> ai_catalog();
  // Stores the catalogue text (the check time stays).
  Status set_ai_catalog(std::string_view text);
  // Stores the time of a check (the text stays).
  Status set_ai_catalog_checked(std::int64_t checked);

  // Window sessions --------------------------------------------------------------------

  // Validates the snapshot (its refusal answered unchanged, nothing written), then stores
  // it under its label. Invalid for a path that is not valid UTF-8.
  Status save_window(const session::WindowSnapshot& snapshot);
  Status remove_window(std::string_view label);
  // Every stored snapshot in label order. A stored text that no longer decodes is skipped
  // with a line "Session restore: {}" on standard error, so it cannot stop the others.
  Result<std::vector<session::WindowSnapshot>> window_sessions();

 private:
  Database(std::filesystem::path data, Connection connection);

  std::filesystem::path recovery_folder_;
  std::filesystem::path conflict_log_;
  std::unique_ptr<support::RankedMutex> lock_;  // the connection lock (in a box: Database moves)
  Connection connection_;
};

}  // namespace kimbet::database
