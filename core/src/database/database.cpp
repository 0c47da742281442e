#include "database/database.h"

#include <system_error>

namespace kimbet::database {
namespace {

// Runs on every open; every statement is idempotent. The columns that the migrations
// add are deliberately absent from the CREATE statements, so a new file and an old one
// go through the same migrations.
constexpr std::string_view kSchema = R"(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=FULL;
PRAGMA foreign_keys=ON;
CREATE TABLE IF NOT EXISTS settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recent(path TEXT PRIMARY KEY, kind TEXT NOT NULL, opened INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS recovery(id TEXT PRIMARY KEY, metadata TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS edits(id TEXT NOT NULL REFERENCES recovery(id) ON DELETE CASCADE, revision INTEGER NOT NULL, changes TEXT NOT NULL, PRIMARY KEY(id,revision));
CREATE TABLE IF NOT EXISTS files(workspace TEXT NOT NULL, path TEXT NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY(workspace,path));
CREATE TABLE IF NOT EXISTS window_sessions(id TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ai_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ai_catalog(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT, checked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS authorship(path TEXT PRIMARY KEY, digest TEXT NOT NULL, ranges TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS history_blobs(hash TEXT PRIMARY KEY, data BLOB NOT NULL, size INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS history_versions(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, at INTEGER NOT NULL, first_at INTEGER NOT NULL, cause TEXT NOT NULL, name TEXT, hash TEXT NOT NULL REFERENCES history_blobs(hash), chars INTEGER NOT NULL, added INTEGER NOT NULL, removed INTEGER NOT NULL, authorship TEXT, sealed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS history_versions_path_at ON history_versions(path, at);
CREATE INDEX IF NOT EXISTS history_versions_path_id ON history_versions(path, id);
CREATE INDEX IF NOT EXISTS history_versions_hash ON history_versions(hash);
CREATE TABLE IF NOT EXISTS publish_recent(path TEXT PRIMARY KEY, preset TEXT NOT NULL, theme TEXT, image_strategy TEXT NOT NULL, at INTEGER NOT NULL);
PRAGMA user_version=3;
)";

// Columns added after the first releases; each is added when the query finds it missing.
// The user_version is never read: the columns alone decide.
struct Migration {
  std::string_view query;
  std::string_view statement;
};
constexpr Migration kMigrations[] = {
    {"SELECT count(*) FROM pragma_table_info('edits') WHERE name='at'",
     "ALTER TABLE edits ADD COLUMN at INTEGER;"},
    {"SELECT count(*) FROM pragma_table_info('recovery') WHERE name='authorship'",
     "ALTER TABLE recovery ADD COLUMN authorship TEXT;"},
    {"SELECT count(*) FROM pragma_table_info('publish_recent') WHERE name='folder'",
     "ALTER TABLE publish_recent ADD COLUMN folder TEXT;"},
};

// One count(*) query.
Result<std::int64_t> count(Connection& connection, std::string_view query) {
  auto statement = KIMBET_TRY(connection.prepare(query));
  if (!KIMBET_TRY(statement.step())) return error::Error::from_database_error("query returned no rows");
  return statement.integer(0);
}

Status migrate(Connection& connection) {
  for (const auto& migration : kMigrations) {
    if (KIMBET_TRY(count(connection, migration.query)) == 0) KIMBET_TRY(connection.execute(migration.statement));
  }
  return {};
}

Status create_folder(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) return error::Error::from_io_error(failure);
  return {};
}

}  // namespace

Database::Database(std::filesystem::path data, Connection connection)
    : recovery_folder_(data / "recovery"),
      conflict_log_(data / "conflicts.log"),
      lock_(std::make_unique<support::RankedMutex>(support::Rank::kLeaf)),
      connection_(std::move(connection)) {}

Result<Database> Database::open(const std::filesystem::path& data) {
  KIMBET_TRY(create_folder(data));
  KIMBET_TRY(create_folder(data / "recovery"));
  auto connection = KIMBET_TRY(Connection::open(data / "kimbet.sqlite3"));
  KIMBET_TRY(connection.execute(kSchema));
  KIMBET_TRY(migrate(connection));
  return Database(data, std::move(connection));
}

Result<bool> Database::has_settings() {
  return with([](Connection& connection) -> Result<bool> {
    return KIMBET_TRY(count(connection, "SELECT count(*) FROM settings")) > 0;
  });
}

}  // namespace kimbet::database
