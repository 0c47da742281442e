// The recent list with the system's list, relocation, the file index and the settings row.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database/paths.h"
#include "fixture.h"

namespace kimbet::database {
namespace {

using RecentRows = testing::DataFolder;
using Paths = std::vector<std::string>;

// Keeps the order of the entries, so a test can check the sorting of the recent list by position.
Paths paths_of(const std::vector<Recent>& entries) {
  Paths out;
  for (const auto& entry : entries) out.push_back(entry.path);
  return out;
}

Result<std::vector<std::string>> column(Database& database, std::string_view sql) {
  return database.with([&](Connection& connection) -> Result<std::vector<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare(sql));
    std::vector<std::string> out;
    while (KIMBET_TRY(statement.step())) out.push_back(KIMBET_TRY(statement.text(0)));
    return out;
  });
}

// A recent row with a chosen time.
void note_at(Database& database, const std::string& path, std::int64_t opened) {
  // Writes the row straight into the table, not through remember(), so the caller decides the time
  // the list is sorted by. The path is the table's key: the same text given twice fails here.
  ASSERT_TRUE(database.with([&](Connection& connection) {
    return connection.run("INSERT INTO recent VALUES(?1,'file',?2)", path, opened);
  }));
}

TEST_F(RecentRows, RememberKeepsOneRowWithTheLatestKind) {
  auto database = open();
  ASSERT_TRUE(database.remember("/notes", "file"));
  ASSERT_TRUE(database.remember("/notes", "workspace"));
  const auto entries = database.recent().value();
  ASSERT_EQ(entries.size(), 1u);
  // Nothing creates /notes on disk, which is why the entry is expected to be marked missing.
  EXPECT_EQ(entries[0], (Recent{"/notes", "workspace", true}));
  EXPECT_TRUE(database.remembers("/notes").value());
  EXPECT_FALSE(database.remembers("/other").value());
}

TEST_F(RecentRows, RecentListsTheNewestTwentyWithTiesByInsertion) {
  auto database = open();
  // /f0 to /f4 share the time 100, and /f5 to /f24 get 205 to 224. With the two ties at 1000 that
  // makes 27 rows, seven more than the list returns.
  for (int i = 0; i < 25; ++i) note_at(database, "/f" + std::to_string(i), i < 5 ? 100 : 200 + i);
  note_at(database, "/tie-first", 1000);
  note_at(database, "/tie-second", 1000);
  const auto listed = paths_of(database.recent().value());
  ASSERT_EQ(listed.size(), 20u);
  // For equal times the row inserted later comes first. After the two ties come /f24 down to /f7,
  // 18 rows that end at index 19; /f6 and everything older is cut off.
  EXPECT_EQ(listed[0], "/tie-second");
  EXPECT_EQ(listed[1], "/tie-first");
  EXPECT_EQ(listed[2], "/f24");
  EXPECT_EQ(listed[19], "/f7");
}

TEST_F(RecentRows, RecentMarksPathsThatAreGone) {
  auto database = open();
  const auto kept = file("kept.md"), gone = file("gone.md");
  ASSERT_TRUE(database.remember(kept, "file"));
  ASSERT_TRUE(database.remember(gone, "file"));
  // Removed behind the database's back, after it was remembered, so the mark has to come from
  // looking at the disk when the list is read.
  std::filesystem::remove(gone);
  const auto entries = database.recent().value();
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.missing, entry.path == gone.string()) << entry.path;
  }
}

TEST_F(RecentRows, OnlyExistingMarkdownFilesReachTheSystemList) {
  auto database = open();
  // Each of the five entries before two.md misses one condition: a workspace folder, another
  // extension, a folder named like a Markdown file, a file that does not exist, and a Markdown
  // file remembered as a workspace. Remembering them still succeeds.
  const auto folder = root / "folder.md";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(database.remember(root, "workspace"));
  ASSERT_TRUE(database.remember(file("plain.txt"), "file"));
  ASSERT_TRUE(database.remember(folder, "file"));
  ASSERT_TRUE(database.remember(root / "absent.md", "file"));
  ASSERT_TRUE(database.remember(file("one.md"), "workspace"));
  EXPECT_TRUE(system_list->items.empty());
  ASSERT_TRUE(database.remember(file("two.md"), "file"));
  EXPECT_EQ(system_list->items, (Paths{(root / "two.md").string()}));
}

TEST_F(RecentRows, ForgetAndClearResyncTheSystemList) {
  auto database = open();
  const auto a = file("a.md"), b = file("b.md"), c = file("c.md");
  // These rows bypass remember(), so the list expected after forget() can only come from the rows
  // left in the table, newest first: c (3), then a (1).
  note_at(database, a, 1);
  note_at(database, b, 2);
  note_at(database, c, 3);
  ASSERT_TRUE(database.forget(b));
  EXPECT_EQ(system_list->items, (Paths{c.string(), a.string()}));
  ASSERT_TRUE(database.clear_recent());
  EXPECT_TRUE(system_list->items.empty());
  EXPECT_TRUE(database.recent().value().empty());
}

TEST_F(RecentRows, RelocateFollowsComponentsNotText) {
  auto database = open();
  // All rows have the same time, so time cannot decide which one survives a collision. "/a" and
  // "/a/" are different texts and so two rows, though they name the same folder.
  for (const char* path : {"/a", "/a/x/y.md", "/ab/z.md", "/b/x/y.md", "/a/"}) note_at(database, path, 1);
  // Marks the row that will move, to tell it apart from the one already stored at its destination.
  ASSERT_TRUE(database.with([](Connection& connection) { return connection.run("UPDATE recent SET kind='workspace' WHERE path='/a/x/y.md'"); }));
  ASSERT_TRUE(database.set_authorship("/a/x/y.md", "d1", {{0, 1, 5}}));
  ASSERT_TRUE(database.set_authorship("/ab/z.md", "d2", {{0, 1, 5}}));

  // Five rows become three: "/a" and "/a/" both turn into "/b", and "/a/x/y.md" replaces the
  // existing "/b/x/y.md", as its kind "workspace" shows. "/ab/z.md" only shares the letters "/a",
  // not the folder, and stays.
  ASSERT_TRUE(database.relocate("/a", "/b"));
  EXPECT_EQ(column(database, "SELECT path||' '||kind FROM recent ORDER BY path").value(),
            (Paths{"/ab/z.md file", "/b file", "/b/x/y.md workspace"}));
  EXPECT_EQ(column(database, "SELECT path FROM authorship ORDER BY path").value(), (Paths{"/ab/z.md", "/b/x/y.md"}));
  // One clear for the whole move, not one for each row moved.
  EXPECT_EQ(system_list->clears, 1);
}

TEST_F(RecentRows, RelocateWithoutRecentRowsStillMovesAuthorship) {
  auto database = open();
  ASSERT_TRUE(database.set_authorship("/docs/a.md", "d", {{1, 2, 3}}));
  ASSERT_TRUE(database.relocate("/docs", "/archive/docs"));
  // No recent row changed, so the system's list is left alone, while the authorship row still
  // moves from /docs/a.md to /archive/docs/a.md.
  EXPECT_EQ(system_list->clears, 0);
  EXPECT_TRUE(database.authorship("/archive/docs/a.md").value().has_value());
}

TEST_F(RecentRows, RelocatedPaths) {
  struct Case {
    const char *stored, *from, *to, *moved;
  };
  // A null `moved` means the stored path is not at or below `from`. Doubled and trailing slashes
  // do not count: "/a//b/x.md" is below "/a/b/" and becomes "/c/x.md".
  for (const Case& c : {Case{"/a/b", "/a/b", "/c", "/c"}, Case{"/a/b/x.md", "/a/b", "/c", "/c/x.md"},
                        Case{"/a/bc", "/a/b", "/c", nullptr}, Case{"/a//b/x.md", "/a/b/", "/c", "/c/x.md"},
                        Case{"/a", "/a/b", "/c", nullptr}, Case{"/a/b/", "/a/b", "/c", "/c"}}) {
    const auto moved = relocated(c.stored, c.from, c.to);
    SCOPED_TRACE(c.stored);
    if (!c.moved) {
      EXPECT_FALSE(moved);
    } else {
      ASSERT_TRUE(moved);
      EXPECT_EQ(moved->string(), c.moved);
    }
  }
}

TEST_F(RecentRows, IndexBatchIsAllOrNothing) {
  auto database = open();
  ASSERT_TRUE(database.index_batch("/w", {{"/w/a.md", 1}, {"/w/b.md", 2}}));
  // The same path under another workspace is a row of its own, because the key is the pair of
  // both.
  ASSERT_TRUE(database.index_batch("/v", {{"/w/a.md", 9}}));
  ASSERT_TRUE(database.index_batch("/w", {{"/w/a.md", 3}}));
  // The largest unsigned 64-bit number does not fit SQLite's signed integers, so the second entry
  // fails, and /w/c.md, valid by itself, must not be stored either.
  auto failed = database.index_batch("/w", {{"/w/c.md", 4}, {"/w/d.md", std::numeric_limits<std::uint64_t>::max()}});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is(error::Kind::Database));
  // An empty batch succeeds and removes nothing: a batch adds or updates entries, it does not
  // replace the workspace's index.
  ASSERT_TRUE(database.index_batch("/w", {}));
  const Paths rows{"/v /w/a.md 9", "/w /w/a.md 3", "/w /w/b.md 2"};
  EXPECT_EQ(column(database, "SELECT workspace||' '||path||' '||bytes FROM files ORDER BY 1").value(), rows);

  ASSERT_TRUE(database.index_remove("/w", "/w/b.md"));
  // Removing a path that is not indexed is no error.
  ASSERT_TRUE(database.index_remove("/w", "/w/none.md"));
  ASSERT_TRUE(database.clear_index("/v"));
  EXPECT_EQ(column(database, "SELECT workspace||' '||path FROM files").value(), (Paths{"/w /w/a.md"}));
}

TEST_F(RecentRows, SettingsRowReadsNormalisedAndWritesValidated) {
  auto database = open();
  EXPECT_EQ(database.settings().value(), config::Settings::defaults());

  config::Settings chosen;
  chosen.theme = "github";
  chosen.theme_chosen = true;
  // The theme is marked as chosen, and still "github" reads back as "sky".
  chosen.spacing = 5;  // not chosen: settles back to the default
  ASSERT_TRUE(database.set_settings(chosen));
  EXPECT_TRUE(database.has_settings().value());
  const auto read = database.settings().value();
  EXPECT_EQ(read.theme, "sky");
  EXPECT_EQ(read.spacing, config::Settings::defaults().spacing);

  // A refused write leaves the stored row as it was, so the theme read afterwards is still "sky".
  config::Settings refused;
  refused.display_zoom = 10;
  auto failed = database.set_settings(refused);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), messages::Message("backend.invalid").label("subject", "backend.settings"));
  EXPECT_EQ(database.settings().value().theme, "sky");

  // Plain SQL gets past the checks of set_settings(), which lets the test store JSON cut off in
  // the middle. Reading it must fail with the position, not fall back to the defaults.
  ASSERT_TRUE(exec(database, "UPDATE settings SET value='{\"language\":' WHERE id=1"));
  auto broken = database.settings();
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().is(error::Kind::Invalid));
  EXPECT_NE(broken.error().text().find("at line 1 column"), std::string::npos) << broken.error().text();
}

}  // namespace
}  // namespace kimbet::database
