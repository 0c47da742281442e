/*
 * Persists window snapshots as JSON text, one row per label. Saving validates and encodes before
 * touching the database; loading fetches the texts first and decodes them afterwards. The step
 * from `tables` has to have run before the other calls, which expect the table to exist.
 */
#include "session/store.h"

#include "support/diagnostics.h"

namespace kimbet::session::store {
namespace {

using database::Connection;
using database::Database;

constexpr database::Step kTables[] = {
    {"CREATE TABLE IF NOT EXISTS window_sessions(id TEXT PRIMARY KEY, value TEXT NOT NULL);"},
};

}  // namespace

std::span<const database::Step> tables() {
  return kTables;
}

Status save_window(Database& database, const WindowSnapshot& snapshot) {
  KIMBET_TRY(snapshot.validate());
  const std::string text = KIMBET_TRY(snapshot.to_json());
  return database.with([&](Connection& connection) {
    // The primary key makes this an upsert: saving label "main" twice leaves one row holding the
    // second text.
    return connection.run(
        "INSERT INTO window_sessions VALUES(?1,?2) ON CONFLICT(id) DO UPDATE SET "
        "value=excluded.value",
        snapshot.id, text);
  });
}

Status remove_window(Database& database, std::string_view label) {
  return database.with([&](Connection& connection) {
    return connection.run("DELETE FROM window_sessions WHERE id=?1", label);
  });
}

Result<std::vector<WindowSnapshot>> window_sessions(Database& database) {
  const auto texts =
      KIMBET_TRY(database.with([](Connection& connection) -> Result<std::vector<std::string>> {
        // Labels sort as text, so "w10" comes before "w2".
        auto statement =
            KIMBET_TRY(connection.prepare("SELECT value FROM window_sessions ORDER BY id"));
        std::vector<std::string> out;
        while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
        return out;
      }));
  // Decoding starts after the database callback has ended, on copies of the texts.
  std::vector<WindowSnapshot> snapshots;
  for (const std::string& text : texts) {
    auto snapshot = WindowSnapshot::from_json(text);
    if (!snapshot) {
      support::diagnose("Session restore: {}", snapshot.error().display());
      continue;
    }
    snapshots.push_back(std::move(snapshot).value());
  }
  return snapshots;
}

}  // namespace kimbet::session::store
