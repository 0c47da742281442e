/*
 * Stores publishing choices as one row per key and reads them back by key or by the latest `at`.
 * Documents and site generators share the table, so the row limit and the latest-choice query
 * cover both kinds together. A generator's folder is written by a second statement once its row
 * exists, and only rows that have a folder appear in the map `folders` returns. The reads take
 * columns by position, so each SELECT list must stay in step with the code that reads it.
 */
#include "publish/recent/recent.h"

#include <fmt/format.h>

namespace kimbet::publish::recent {
namespace {

using database::Connection;
using database::Statement;

constexpr std::int64_t kRows = 500;

// The column `folder` is deliberately absent from the CREATE statement, so a new file and an
// old one go through the same migration.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS publish_recent(path TEXT PRIMARY KEY, preset TEXT NOT NULL, theme "
     "TEXT, image_strategy TEXT NOT NULL, at INTEGER NOT NULL);"},
    {"ALTER TABLE publish_recent ADD COLUMN folder TEXT;",
     "SELECT count(*) FROM pragma_table_info('publish_recent') WHERE name='folder'"},
};

// Expects the columns preset, theme and image_strategy in that order; only the theme may be NULL,
// which becomes an empty optional.
Result<Recent> row(const Statement& statement) {
  Recent out;
  out.preset = KIMBET_TRY(statement.text(0));
  out.theme = KIMBET_TRY(statement.optional_text(1));
  out.image_strategy = KIMBET_TRY(statement.text(2));
  return out;
}

}  // namespace

// SQLite refuses to add a column that is already there, which is why the second step comes with a
// query that counts the column.
std::span<const database::Step> tables() {
  return kTables;
}

Status remember(database::Database& database, std::string_view key, std::string_view preset,
                std::optional<std::string_view> theme, std::string_view strategy, std::int64_t at) {
  return database.with([&](Connection& connection) -> Status {
    // The update branch does not name `folder`, so a stored folder survives; replacing the whole
    // row instead would reset it to NULL.
    KIMBET_TRY(connection.run(
        "INSERT INTO publish_recent(path,preset,theme,image_strategy,at) VALUES(?1,?2,?3,?4,?5)\n"
        "         ON CONFLICT(path) DO UPDATE SET preset=excluded.preset, theme=excluded.theme,\n"
        "         image_strategy=excluded.image_strategy, at=excluded.at",
        key, preset, theme, strategy, at));
    // Runs after the insert so that the new row counts towards the limit: with 501 rows the one
    // with the smallest `at` goes, and that can be the row just written if its `at` is older than
    // all the others.
    return connection.run(
        "DELETE FROM publish_recent WHERE path NOT IN (SELECT path FROM publish_recent ORDER BY "
        "at DESC LIMIT ?1)",
        kRows);
  });
}

Status remember_folder(database::Database& database, std::string_view generator,
                       const std::filesystem::path& folder, std::int64_t at) {
  const std::string key = fmt::format("site:{}", generator);
  // Has to come first, because the UPDATE below changes nothing when the key has no row. If the
  // UPDATE then fails, the row stays with its earlier folder or with none.
  KIMBET_TRY(remember(database, key, "static-site", generator, "embed", at));
  return database.with([&](Connection& connection) {
    return connection.run("UPDATE publish_recent SET folder=?2 WHERE path=?1", key, folder);
  });
}

Result<std::optional<Recent>> last(database::Database& database,
                                   const std::optional<std::filesystem::path>& path) {
  return database.with([&](Connection& connection) -> Result<std::optional<Recent>> {
    if (path) {
      Statement statement = KIMBET_TRY(connection.prepare(
          "SELECT preset,theme,image_strategy FROM publish_recent WHERE path=?1", *path));
      if (KIMBET_TRY(statement.step())) return KIMBET_TRY(row(statement));
    }
    // Reached without a path and also when the path has no row. Generator rows compete here too,
    // so the answer can be a "static-site" choice.
    Statement statement = KIMBET_TRY(connection.prepare(
        "SELECT preset,theme,image_strategy FROM publish_recent ORDER BY at DESC LIMIT 1"));
    if (!KIMBET_TRY(statement.step())) return std::nullopt;
    return KIMBET_TRY(row(statement));
  });
}

Result<std::map<std::string, std::string>> folders(database::Database& database) {
  return database.with([&](Connection& connection) -> Result<std::map<std::string, std::string>> {
    // The generator's name is read from `theme`, where `remember_folder` puts it, so no "site:"
    // prefix has to be cut from the key.
    Statement statement = KIMBET_TRY(connection.prepare(
        "SELECT theme, folder FROM publish_recent WHERE path LIKE 'site:%' AND folder IS NOT "
        "NULL"));
    std::map<std::string, std::string> out;
    while (KIMBET_TRY(statement.step())) {
      std::string generator = KIMBET_TRY(statement.text(0));
      out.insert_or_assign(std::move(generator), KIMBET_TRY(statement.text(1)));
    }
    return out;
  });
}

}  // namespace kimbet::publish::recent
