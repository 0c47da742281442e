#pragma once
// database::Database: the one open connection to "kimbet.sqlite3" in the data folder,
// with the two paths that belong beside it (the recovery folder and the conflict log).
//
// Locking: the connection lock is the innermost lock of the process (a leaf of
// support/ranked_mutex.h). Callers may hold a document lock or any lock of theirs but a
// leaf while they call a method; a method takes no other lock and never calls `with` again
// while it holds the connection lock, so the non-reentrant lock is never taken twice by one
// thread. Work that is not database work (files, the system's recent-documents list) runs
// after it is released.
//
// Statements of other modules (the version history in `history::store`) run through
// `with`, which hands them the connection under that lock:
//
//   Status history::store::seal(database::Database& database, const fs::path& path) {
//     return database.with([&](database::Connection& connection) {
//       return connection.run("UPDATE history_versions SET sealed=1 WHERE path=?1 AND sealed=0",
//       path);
//     });
//   }
//
// Every module keeps its own rows this way (the recent list in `recent`, the settings row
// in `config::store`, the recovery journal and authorship in `document::store`, ...). The
// same rules hold inside `with`: no other lock, no file work and no long computation (a
// diff, a compression): those run before or after. Statement texts are fixed; every value
// is bound (connection.h).

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>

#include "database/connection.h"
#include "database/group_commit.h"
#include "database/schema.h"
#include "error/result.h"
#include "filesystem/conflict_log.h"
#include "support/ranked_mutex.h"

namespace kimbet::database {

class Database {
 public:
  // Opens the database of a data folder: makes the folder and its "recovery" folder
  // private (filesystem::private_folder; failures are Io), removes the stale temporary
  // files of ours from the recovery folder, opens "kimbet.sqlite3" (write-ahead log,
  // synchronous FULL, foreign keys on) and runs the schema's steps in order (failures are
  // Database; the whole list is `schema::all()`), then checkpoints the write-ahead log kept
  // from the last run. Whatever was opened is closed on failure.
  static Result<Database> open(const std::filesystem::path& data, std::span<const Step> schema);

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // "recovery" in the data folder: the copies that recovery journals start from.
  const std::filesystem::path& recovery_folder() const { return recovery_folder_; }
  // "conflicts.log" in the data folder (written by the safe-writing code).
  filesystem::ConflictLog& conflict_log() const { return *conflict_log_; }

  // Runs `work(Connection&)` under the connection lock and answers what it answers.
  template <class F>
  std::invoke_result_t<F, Connection&> with(F&& work) {
    std::lock_guard guard(*lock_);
    return std::forward<F>(work)(connection_);
  }

  // Runs `work(Connection&)` in one transaction with the works other threads hand in at
  // the same time, and answers once that transaction is committed (GroupCommit): for short
  // writes that must be durable before the caller answers, such as journal rows. `work`
  // must not open a transaction. Answers as GroupCommit::run does.
  Status grouped(const GroupCommit::Work& work) { return group_->run(work, *this); }

 private:
  Database(std::filesystem::path data, Connection connection);

  std::filesystem::path recovery_folder_;
  std::unique_ptr<filesystem::ConflictLog> conflict_log_;  // in a box: Database moves
  std::unique_ptr<support::RankedMutex> lock_;  // the connection lock (in a box: Database moves)
  std::unique_ptr<GroupCommit> group_;          // in a box: Database moves
  Connection connection_;
};

}  // namespace kimbet::database
