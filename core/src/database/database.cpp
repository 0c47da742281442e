#include "database/database.h"

#include <memory>

#include "filesystem/folders.h"
#include "filesystem/temporary.h"

namespace kimbet::database {
namespace {

// Settings of the connection, run on every open before the schema.
constexpr std::string_view kPragmas = R"(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=FULL;
PRAGMA foreign_keys=ON;
)";

// One count(*) query.
Result<std::int64_t> count(Connection& connection, std::string_view query) {
  auto statement = KIMBET_TRY(connection.prepare(query));
  if (!KIMBET_TRY(statement.step()))
    return error::Error::from_database_error("query returned no rows");
  return statement.integer(0);
}

}  // namespace

Status migrate(Connection& connection, std::span<const Step> steps) {
  for (const Step& step : steps) {
    if (!step.missing.empty() && KIMBET_TRY(count(connection, step.missing)) != 0) continue;
    KIMBET_TRY(connection.execute(step.statement));
  }
  return {};
}

Database::Database(std::filesystem::path data, Connection connection)
    : recovery_folder_(data / "recovery"),
      conflict_log_(std::make_unique<filesystem::ConflictLog>(data / filesystem::kConflictLog)),
      lock_(std::make_unique<support::RankedMutex>(support::Rank::kLeaf)),
      group_(std::make_unique<GroupCommit>()),
      connection_(std::move(connection)) {}

Result<Database> Database::open(const std::filesystem::path& data, std::span<const Step> schema) {
  KIMBET_TRY(filesystem::private_folder(data));
  KIMBET_TRY(filesystem::private_folder(data / "recovery"));
  // Copies whose writing was killed half way.
  filesystem::sweep_temporaries(data / "recovery");
  auto connection = KIMBET_TRY(Connection::open(data / "kimbet.sqlite3"));
  KIMBET_TRY(connection.execute(kPragmas));
  KIMBET_TRY(migrate(connection, schema));
  // The log kept from the last run (Connection::open) is copied into the database file, so
  // that this run's commits start over at its beginning, in place, instead of after it.
  KIMBET_TRY(connection.execute("PRAGMA wal_checkpoint(PASSIVE)"));
  return Database(data, std::move(connection));
}

}  // namespace kimbet::database
