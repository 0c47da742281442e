/*
 * Keeps one row per workspace and path, each call borrowing the connection through the database's
 * with. The table must exist before the other functions run.
 */
#include "search/store.h"

namespace kimbet::search::store {
namespace {

using database::Connection;

// The primary key is also the conflict target that the upsert in index_batch relies on.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS files(workspace TEXT NOT NULL, path TEXT NOT NULL, bytes INTEGER "
     "NOT NULL, PRIMARY KEY(workspace,path));"},
};

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

Status clear_index(database::Database& database, std::string_view workspace) {
  return database.with([&](Connection& connection) {
    return connection.run("DELETE FROM files WHERE workspace=?1", workspace);
  });
}

Status index_batch(database::Database& database, std::string_view workspace,
                   const std::vector<IndexEntry>& entries) {
  return database.with([&](Connection& connection) {
    return connection.transaction([&]() -> Status {
      // A path listed twice in one batch ends up with the later size.
      auto statement = KIMBET_TRY(
          connection.prepare("INSERT INTO files VALUES(?1,?2,?3) ON CONFLICT(workspace,path) DO "
                             "UPDATE SET bytes=excluded.bytes"));
      for (const IndexEntry& entry : entries) {
        // One prepared statement serves every entry, so it is reset before new values are bound.
        statement.reset();
        statement.bind(1, workspace).bind(2, entry.path).bind(3, entry.bytes);
        KIMBET_TRY(statement.run());
      }
      return {};
    });
  });
}

Status index_remove(database::Database& database, std::string_view workspace,
                    std::string_view path) {
  return database.with([&](Connection& connection) {
    // The path is compared for equality, so naming a folder leaves the rows of files below it.
    return connection.run("DELETE FROM files WHERE workspace=?1 AND path=?2", workspace, path);
  });
}

}  // namespace kimbet::search::store
