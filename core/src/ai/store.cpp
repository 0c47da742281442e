/*
 * Keeps the AI settings and the model catalogue in two SQLite tables of one row each. Readers
 * answer default values when the row is absent, and writers insert or update in one statement, so
 * the row need not be created beforehand.
 */
#include "ai/store.h"

namespace kimbet::ai::store {
namespace {

using database::Connection;
using database::Database;

// The check on id holds each table to a single row. In ai_catalog the value may be NULL and
// `checked` has a default, because its two writers each set one column and either may run first.
constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS ai_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT "
     "NULL);"},
    {"CREATE TABLE IF NOT EXISTS ai_catalog(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT, "
     "checked INTEGER NOT NULL DEFAULT 0);"},
};

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

Result<ai::config::Stored> ai_settings(Database& database) {
  const auto text =
      KIMBET_TRY(database.with([](Connection& connection) -> Result<std::optional<std::string>> {
        auto statement = KIMBET_TRY(connection.prepare("SELECT value FROM ai_settings WHERE id=1"));
        if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
        return std::optional<std::string>(KIMBET_TRY(statement.text(0)));
      }));
  // Only an absent row gives the defaults; text that cannot be read is an error, so damaged
  // settings do not pass for new ones.
  if (!text) return ai::config::Stored();
  return ai::config::Stored::from_saved(KIMBET_TRY(ai::config::Saved::deserialize(*text)));
}

Status set_ai_settings(Database& database, const ai::config::Stored& settings) {
  const std::string text = settings.to_json();
  return database.with([&](Connection& connection) {
    // The values go in by position, so this relies on the table having just id and value, in that
    // order.
    return connection.run(
        "INSERT INTO ai_settings VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value",
        text);
  });
}

Result<Catalog> ai_catalog(Database& database) {
  return database.with([](Connection& connection) -> Result<Catalog> {
    auto statement =
        KIMBET_TRY(connection.prepare("SELECT value, checked FROM ai_catalog WHERE id=1"));
    if (!KIMBET_TRY(statement.step())) return Catalog();
    // The text is optional because a row first made by set_ai_catalog_checked holds NULL there.
    return Catalog{KIMBET_TRY(statement.optional_text(0)), KIMBET_TRY(statement.integer(1))};
  });
}

Status set_ai_catalog(Database& database, std::string_view text) {
  return database.with([&](Connection& connection) {
    // Names its columns so that a first insert leaves `checked` at its default of 0.
    return connection.run(
        "INSERT INTO ai_catalog(id, value) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET "
        "value=excluded.value",
        text);
  });
}

Status set_ai_catalog_checked(Database& database, std::int64_t checked) {
  return database.with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO ai_catalog(id, checked) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET "
        "checked=excluded.checked",
        checked);
  });
}

}  // namespace kimbet::ai::store
