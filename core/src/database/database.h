#pragma once
// database::Database: the one open connection to "kimbet.sqlite3" in the data folder,
// with the two paths that belong beside it (the recovery folder and the conflict log).
//
// Locking: the connection lock is the innermost lock of the process. Callers may hold a
// document lock or any lock of theirs while they call a method; a method takes no other
// lock and calls no other method of Database while it holds the connection lock, so the
// plain (non-reentrant) mutex is never taken twice by one thread. Work that is not
// database work (files, the system's recent-documents list) runs after it is released.
//
// Statements of other modules (the version history in `history::store`) run through
// `with`, which hands them the connection under that lock:
//
//   Status history::store::seal(database::Database& database, const fs::path& path) {
//     return database.with([&](database::Connection& connection) -> Status {
//       auto statement = KIMBET_TRY(connection.prepare(
//           "UPDATE history_versions SET sealed=1 WHERE path=?1 AND sealed=0"));
//       statement.bind(1, path);
//       return statement.run();
//     });
//   }
//
// The same rules hold inside `with`: no call of a Database method, no other lock, no
// file work. Statement texts are fixed; every value is bound (connection.h).

#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "database/connection.h"
#include "support/result.h"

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

 private:
  Database(std::filesystem::path data, Connection connection);

  std::filesystem::path recovery_folder_;
  std::filesystem::path conflict_log_;
  std::unique_ptr<std::mutex> lock_;  // the connection lock (held in a box: Database moves)
  Connection connection_;
};

}  // namespace kimbet::database
