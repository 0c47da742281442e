// The recent list with the system's list, and following a moved path.

#include <cstdint>
#include <string>
#include <vector>

#include "database/fixture.h"
#include "document/store.h"
#include "recent/recent.h"

namespace kimbet::recent {
namespace {

using database::Connection;
using database::Database;
using RecentList = database::testing::DataFolder;
using Paths = std::vector<std::string>;

// Keeps the order of the entries, so the tests can check how list sorts as well as what it holds.
Paths paths_of(const std::vector<Entry>& entries) {
  Paths out;
  for (const auto& entry : entries) out.push_back(entry.path);
  return out;
}

// A recent row with a chosen time.
void note_at(Database& database, const std::string& path, std::int64_t opened) {
  // The row goes straight into the table, past remember, so the system list is not touched and the
  // path need not exist. A failed ASSERT here leaves only this helper, not the test that called
  // it.
  ASSERT_TRUE(database.with([&](Connection& connection) {
    return connection.run("INSERT INTO recent VALUES(?1,'file',?2)", path, opened);
  }));
}

TEST_F(RecentList, RememberKeepsOneRowWithTheLatestKind) {
  auto database = open();
  ASSERT_TRUE(recent::remember(database, *system_list, "/notes", "file"));
  // The second call on the same path has to replace the row, kind included, and not add another.
  ASSERT_TRUE(recent::remember(database, *system_list, "/notes", "workspace"));
  const auto entries = list(database).value();
  ASSERT_EQ(entries.size(), 1u);
  // The last field is the missing mark: nothing is expected to exist at /notes, and a path that is
  // gone can still be remembered.
  EXPECT_EQ(entries[0], (Entry{"/notes", "workspace", true}));
  EXPECT_TRUE(recent::remembers(database, "/notes").value());
  EXPECT_FALSE(recent::remembers(database, "/other").value());
}

TEST_F(RecentList, RecentListsTheNewestTwentyWithTiesByInsertion) {
  auto database = open();
  // /f0 to /f4 share the time 100, and /f5 to /f24 get 205 to 224, so a higher number is newer
  // from there on. With the two ties below there are 27 rows, seven more than list gives.
  for (int i = 0; i < 25; ++i) note_at(database, "/f" + std::to_string(i), i < 5 ? 100 : 200 + i);
  note_at(database, "/tie-first", 1000);
  note_at(database, "/tie-second", 1000);
  const auto listed = paths_of(list(database).value());
  ASSERT_EQ(listed.size(), 20u);
  // Both rows have the time 1000, and the one inserted later comes first.
  EXPECT_EQ(listed[0], "/tie-second");
  EXPECT_EQ(listed[1], "/tie-first");
  EXPECT_EQ(listed[2], "/f24");
  // Two ties and the 18 rows from /f24 down to /f7 make twenty, so /f6 and older fall off.
  EXPECT_EQ(listed[19], "/f7");
}

TEST_F(RecentList, RecentMarksPathsThatAreGone) {
  auto database = open();
  const auto kept = file("kept.md"), gone = file("gone.md");
  ASSERT_TRUE(recent::remember(database, *system_list, kept, "file"));
  ASSERT_TRUE(recent::remember(database, *system_list, gone, "file"));
  // The file is removed only after it was remembered, so the mark has to come from a look at the
  // disk made later, not from what remember saw.
  std::filesystem::remove(gone);
  const auto entries = list(database).value();
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.missing, entry.path == gone.string()) << entry.path;
  }
}

TEST_F(RecentList, OnlyExistingMarkdownFilesReachTheSystemList) {
  auto database = open();
  const auto folder = root / "folder.md";
  std::filesystem::create_directories(folder);
  // Each of these five calls breaks one condition: a folder kept as a workspace, a file with
  // another ending, a folder named like Markdown, a path with no file, and a real Markdown file
  // whose kind is not "file". All five still succeed, since the recent row does not depend on the
  // system list.
  ASSERT_TRUE(recent::remember(database, *system_list, root, "workspace"));
  ASSERT_TRUE(recent::remember(database, *system_list, file("plain.txt"), "file"));
  ASSERT_TRUE(recent::remember(database, *system_list, folder, "file"));
  ASSERT_TRUE(recent::remember(database, *system_list, root / "absent.md", "file"));
  ASSERT_TRUE(recent::remember(database, *system_list, file("one.md"), "workspace"));
  EXPECT_TRUE(system_list->items().empty());
  ASSERT_TRUE(recent::remember(database, *system_list, file("two.md"), "file"));
  // one.md is still left out here, although its row is in the table.
  EXPECT_EQ(system_list->items(), (Paths{(root / "two.md").string()}));
}

TEST_F(RecentList, ForgetAndClearResyncTheSystemList) {
  auto database = open();
  const auto a = file("a.md"), b = file("b.md"), c = file("c.md");
  // The rows bypass remember, so the system list starts empty. When c and a show up after b is
  // forgotten, forget must have refilled the list from the table, newest first, and not just taken
  // b out.
  note_at(database, a, 1);
  note_at(database, b, 2);
  note_at(database, c, 3);
  ASSERT_TRUE(recent::forget(database, *system_list, b));
  EXPECT_EQ(system_list->items(), (Paths{c.string(), a.string()}));
  ASSERT_TRUE(recent::clear(database, *system_list));
  EXPECT_TRUE(system_list->items().empty());
  EXPECT_TRUE(list(database).value().empty());
}

TEST_F(RecentList, RelocateFollowsComponentsNotText) {
  auto database = open();
  // One row for each case of the move: the path itself, a path below it, one that shares only its
  // leading text, one already at the target, and the path with a trailing slash.
  for (const char* path : {"/a", "/a/x/y.md", "/ab/z.md", "/b/x/y.md", "/a/"})
    note_at(database, path, 1);
  ASSERT_TRUE(database.with([](Connection& connection) {
    // The kind marks the row that moves, so the check below can tell which of the two rows
    // survives at /b/x/y.md.
    return connection.run("UPDATE recent SET kind='workspace' WHERE path='/a/x/y.md'");
  }));
  ASSERT_TRUE(document::store::set_authorship(database, "/a/x/y.md", "d1", {{0, 1, 5}}));
  ASSERT_TRUE(document::store::set_authorship(database, "/ab/z.md", "d2", {{0, 1, 5}}));

  // The recent rows and the authorship rows are moved by separate calls, and each is given the
  // same two paths.
  ASSERT_TRUE(recent::relocate(database, *system_list, "/a", "/b"));
  ASSERT_TRUE(document::store::relocate_authorship(database, "/a", "/b"));
  // Five rows become three: "/a" and "/a/" both end as "/b", and the moved workspace row takes the
  // place of the file row at its target.
  EXPECT_EQ(column(database, "SELECT path||' '||kind FROM recent ORDER BY path").value(),
            (Paths{"/ab/z.md file", "/b file", "/b/x/y.md workspace"}));
  EXPECT_EQ(column(database, "SELECT path FROM authorship ORDER BY path").value(),
            (Paths{"/ab/z.md", "/b/x/y.md"}));
  // One move refills the system list once, however many rows it changes.
  EXPECT_EQ(system_list->clears(), 1);
}

TEST_F(RecentList, RelocateWithoutRecentRowsStillMovesAuthorship) {
  auto database = open();
  ASSERT_TRUE(document::store::set_authorship(database, "/docs/a.md", "d", {{1, 2, 3}}));
  ASSERT_TRUE(recent::relocate(database, *system_list, "/docs", "/archive/docs"));
  ASSERT_TRUE(document::store::relocate_authorship(database, "/docs", "/archive/docs"));
  // No recent row lay under /docs, so the system list is left as it was.
  EXPECT_EQ(system_list->clears(), 0);
  EXPECT_TRUE(document::store::authorship(database, "/archive/docs/a.md").value().has_value());
}

}  // namespace
}  // namespace kimbet::recent
