// Stored window sessions.

#include <string>
#include <vector>

#include "config/enums.h"
#include "database/fixture.h"
#include "session/store.h"

namespace kimbet::session::store {
namespace {

using database::Connection;
using database::Database;

using WindowSessions = database::testing::DataFolder;

// Builds a snapshot whose tabs take their names from their keys, so "a" becomes "a.md", and whose
// first tab is active. An empty list gives an empty active key.
session::WindowSnapshot window(std::string label, std::vector<std::string> tabs = {"t1"}) {
  session::WindowSnapshot snapshot;
  snapshot.id = std::move(label);
  for (auto& key : tabs) {
    session::TabSnapshot tab;
    tab.key = key;
    tab.name = key + ".md";
    tab.mode = config::EditorMode::Source;
    snapshot.tabs.push_back(std::move(tab));
  }
  snapshot.active = snapshot.tabs.empty() ? "" : snapshot.tabs.front().key;
  return snapshot;
}

std::vector<std::string> labels(const std::vector<session::WindowSnapshot>& snapshots) {
  std::vector<std::string> out;
  for (const auto& snapshot : snapshots) out.push_back(snapshot.id);
  return out;
}

TEST_F(WindowSessions, SavedSnapshotsComeBackInLabelOrder) {
  auto database = open();
  EXPECT_TRUE(session::store::window_sessions(database).value().empty());
  auto read_only = window("window-2", {"a", "b"});
  // Marks a tab that is not the first, so the whole-snapshot comparison below also shows that the
  // flag stays with its own tab.
  read_only.tabs[1].read_only = true;
  ASSERT_TRUE(session::store::save_window(database, read_only));
  ASSERT_TRUE(session::store::save_window(database, window("main")));
  // Rows are keyed by label: the second save of window-0 replaces the first, leaving "new" as its
  // tab and three rows in total.
  ASSERT_TRUE(session::store::save_window(database, window("window-0", {"old"})));
  ASSERT_TRUE(session::store::save_window(database, window("window-0", {"new"})));
  const auto listed = session::store::window_sessions(database).value();
  EXPECT_EQ(labels(listed), (std::vector<std::string>{"main", "window-0", "window-2"}));
  EXPECT_EQ(listed[1].tabs[0].key, "new");
  EXPECT_EQ(listed[2], read_only);
  ASSERT_TRUE(session::store::remove_window(database, "window-0"));
  // Removing a label that has no row succeeds.
  ASSERT_TRUE(session::store::remove_window(database, "never"));
  EXPECT_EQ(labels(session::store::window_sessions(database).value()),
            (std::vector<std::string>{"main", "window-2"}));
}

TEST_F(WindowSessions, RefusedSnapshotsLeaveTheRowAlone) {
  auto database = open();
  ASSERT_TRUE(session::store::save_window(database, window("main")));
  auto crowded = window("main", std::vector<std::string>(1001, "x"));
  // Distinct keys leave the count of 1001 as the reason for refusal; a repeated key would be
  // refused with the same subject and hide it.
  for (std::size_t i = 0; i < crowded.tabs.size(); ++i) crowded.tabs[i].key = std::to_string(i);
  auto refused = session::store::save_window(database, crowded);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            messages::Message("backend.invalid").label("subject", "ui.restoreSession"));
  // The refused snapshot has the same label as the stored one, so this would fail if the row were
  // overwritten or deleted before the check.
  EXPECT_EQ(session::store::window_sessions(database).value().at(0), window("main"));
}

// One stored session that no longer decodes must not stop every other window.
TEST_F(WindowSessions, ASessionThatDoesNotDecodeIsSkipped) {
  auto database = open();
  ASSERT_TRUE(session::store::save_window(database, window("main")));
  // Written with plain SQL because save_window takes a snapshot and could not produce text that
  // does not decode.
  ASSERT_TRUE(exec(database, "INSERT INTO window_sessions VALUES('window-1','not json')"));
  ::testing::internal::CaptureStderr();
  // The listing must happen while stderr is captured, since the skipped row is reported there and
  // not through the result.
  const auto listed = session::store::window_sessions(database);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listed);
  EXPECT_EQ(labels(*listed), (std::vector<std::string>{"main"}));
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(diagnostics.rfind("Session restore: ", 0), 0u) << diagnostics;
}

}  // namespace
}  // namespace kimbet::session::store
