// Window sessions: the last snapshot of every document window, by label.

#include <iostream>

#include "database/database.h"

namespace kimbet::database {

Status Database::save_window(const session::WindowSnapshot& snapshot) {
  // Checked and converted before the connection is taken, so a snapshot that fails either step
  // leaves the window's last good row in place.
  KIMBET_TRY(snapshot.validate());
  const std::string text = KIMBET_TRY(snapshot.to_json());
  return with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO window_sessions VALUES(?1,?2) ON CONFLICT(id) DO UPDATE SET value=excluded.value",
        snapshot.id, text);
  });
}

Status Database::remove_window(std::string_view label) {
  return with([&](Connection& connection) { return connection.run("DELETE FROM window_sessions WHERE id=?1", label); });
}

Result<std::vector<session::WindowSnapshot>> Database::window_sessions() {
  // The rows are copied out first, so parsing does not hold the connection; ordering by id gives
  // the same sequence at each start.
  const auto texts = KIMBET_TRY(with([](Connection& connection) -> Result<std::vector<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT value FROM window_sessions ORDER BY id"));
    std::vector<std::string> out;
    while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
    return out;
  }));
  std::vector<session::WindowSnapshot> snapshots;
  for (const std::string& text : texts) {
    auto snapshot = session::WindowSnapshot::from_json(text);
    // One unreadable snapshot is reported and skipped, so the remaining windows can still be
    // restored; only a failure of the database itself fails the call.
    if (!snapshot) {
      std::cerr << "Session restore: " << snapshot.error().display() << '\n';
      continue;
    }
    snapshots.push_back(std::move(snapshot).value());
  }
  return snapshots;
}

}  // namespace kimbet::database
