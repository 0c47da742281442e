/*
 * Keeps the settings as one JSON text in a single database row, read and replaced whole. Reading
 * decodes the text, maps old theme names and then restores defaults that were not chosen; the
 * result is not written back. Writing validates first, so a refused record leaves the row as it
 * was.
 */
#include "config/store.h"

#include <optional>
#include <string>

#include "legacy/legacy.h"

namespace kimbet::config::store {
namespace {

using database::Connection;
using database::Database;

// The check on the id admits one row only, which lets the write below be an insert that turns into
// an update.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT "
     "NULL);"},
};

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

// Tells whether a row exists, which settings() hides by answering the defaults.
Result<bool> has_settings(Database& database) {
  return database.with([](Connection& connection) -> Result<bool> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT count(*) FROM settings"));
    if (!KIMBET_TRY(statement.step()))
      return error::Error::from_database_error("query returned no rows");
    return KIMBET_TRY(statement.integer(0)) > 0;
  });
}

Result<Settings> settings(Database& database) {
  const auto stored =
      KIMBET_TRY(database.with([](Connection& connection) -> Result<std::optional<std::string>> {
        auto statement = KIMBET_TRY(connection.prepare("SELECT value FROM settings WHERE id=1"));
        if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
        return std::optional<std::string>(KIMBET_TRY(statement.text(0)));
      }));
  if (!stored) return Settings::defaults();
  // A stored text that cannot be decoded is an error; only a missing row gives the defaults.
  auto settings = KIMBET_TRY(Settings::from_json(*stored));
  // Old names are mapped before settle_theme, which compares the names as they stand after this
  // step.
  legacy::theme(settings.theme);
  legacy::theme(settings.theme_light);
  legacy::theme(settings.theme_dark);
  settings.settle_spacing();
  settings.settle_heading_rules();
  settings.settle_theme();
  return settings;
}

Status set_settings(Database& database, const Settings& settings) {
  KIMBET_TRY(settings.validate());
  const std::string text = settings.to_json();
  return database.with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO settings VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value",
        text);
  });
}

}  // namespace kimbet::config::store
