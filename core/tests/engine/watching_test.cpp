// A window's workspace and the watchers that follow what is open, on real folders with
// inotify; the index thread writing the real `files` table.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/connection.h"
#include "engine/documents.h"
#include "engine/watching.h"
#include "engine_fixture.h"
#include "recent/recent.h"
#include "unprivileged.h"

namespace kimbet::engine {
namespace {

namespace fs = std::filesystem;
using Watching = testing::EngineFolder;
using Keys = std::vector<Watches::Key>;

// Sets and closes workspaces for windows, opens documents, and checks which folders are watched,
// each key pairing a folder with whether its whole tree is covered. Windows and open documents
// decide what is wanted, refresh_watches brings the watches in line with that, and release_watches
// drops those at or below a folder. Other tests wait on the shared event queue, which background
// work fills, before they look at the results. The last test drives Watches without an engine,
// under an unprivileged user.
TEST_F(Watching, RefusalsChangeNothing) {
  const fs::path notes = file("notes.md");
  struct Case {
    fs::path folder;
    const char* key;
  };
  // The length 8 keeps the NUL inside the name; without it the string would end at "bad".
  const Case cases[] = {{notes, "backend.chooseDirectory"},
                        {workspace / "missing", "backend.ioFailure"},
                        {fs::path(std::string("bad\0name", 8)), "backend.ioFailure"}};
  for (const Case& c : cases) {
    const auto set = set_workspace(engine, "main", c.folder);
    ASSERT_FALSE(set) << c.folder;
    EXPECT_EQ(set.error().message()->key(), c.key) << c.folder;
  }
  const auto missing = set_workspace(engine, "main", workspace / "missing");
  EXPECT_EQ(missing.error().message()->labels().at("operation"), "ui.openWorkspace");
  EXPECT_EQ(engine->workspaces.folder("main"), std::nullopt);
  EXPECT_TRUE(recent::list(engine->database)->empty());
  // Even the themes folder, which a successful call starts watching too, is absent.
  EXPECT_TRUE(engine->watches.watched().empty());
}

TEST_F(Watching, WindowsShareAWatchAndDocumentsAddFlatOnes) {
  const fs::path themes = scratch / "data" / "themes";
  const fs::path deep = file("sub/deep.md").parent_path();
  // "sub/.." is answered as the resolved workspace, so both windows arrive at the same key and
  // share one watch.
  ASSERT_EQ(set_workspace(engine, "main", workspace / "sub" / "..").value(), workspace);
  ASSERT_TRUE(set_workspace(engine, "window-2", workspace));
  EXPECT_EQ(engine->watches.watched(), (Keys{{themes, true}, {workspace, true}}));

  ASSERT_TRUE(open(*engine, deep / "deep.md"));
  ASSERT_TRUE(open(*engine, file("top.md")));
  refresh_watches(*engine);
  // The workspace appears twice: flat for the open top.md and as a tree for the windows. "sub"
  // gets a flat watch of its own for deep.md, though the tree covers it.
  EXPECT_EQ(engine->watches.watched(),
            (Keys{{themes, true}, {workspace, false}, {workspace, true}, {deep, false}}));

  // Releasing a folder stops the watches at or below it, not those of folders holding it.
  release_watches(*engine, workspace / "sub");
  EXPECT_EQ(engine->watches.watched(),
            (Keys{{themes, true}, {workspace, false}, {workspace, true}}));
  release_watches(*engine, workspace);
  EXPECT_EQ(engine->watches.watched(), (Keys{{themes, true}}));

  // One window closing keeps the shared watch; the last one ends it.
  refresh_watches(*engine);
  close_workspace(*engine, "main");
  refresh_watches(*engine);
  // Four are themes, the workspace flat and as a tree, and "sub" flat.
  EXPECT_EQ(engine->watches.watched().size(), 4u);
  close_workspace(*engine, "window-2");
  refresh_watches(*engine);
  EXPECT_EQ(engine->watches.watched(), (Keys{{themes, true}, {workspace, false}, {deep, false}}));

  // A themes folder made again is watched again.
  fs::remove_all(themes);
  refresh_watches(*engine);
  EXPECT_EQ(engine->watches.watched(), (Keys{{workspace, false}, {deep, false}}));
  fs::create_directory(themes);
  refresh_watches(*engine);
  EXPECT_EQ(engine->watches.watched(), (Keys{{themes, true}, {workspace, false}, {deep, false}}));
}

TEST_F(Watching, TheIndexThreadFillsTheTableAndReportsOnce) {
  file("a.md");
  file("sub/b.txt");
  file("picture.png");
  ASSERT_TRUE(set_workspace(engine, "main", workspace));
  // The event comes once the index is written, so waiting for it keeps the query below from
  // reading a half-filled table.
  ASSERT_TRUE(event_for(workspace));
  const auto rows = engine->database.with([](database::Connection& connection) {
    std::vector<std::string> paths;
    auto statement = connection.prepare("SELECT path FROM files ORDER BY path").value();
    while (statement.step().value()) paths.push_back(statement.text(0).value());
    return paths;
  });
  // picture.png is left out: the index takes the text files, not everything in the folder.
  EXPECT_EQ(rows, (std::vector<std::string>{(workspace / "a.md").string(),
                                            (workspace / "sub/b.txt").string()}));
  EXPECT_EQ(recent::list(engine->database)->front().kind, "workspace");
}

TEST_F(Watching, AFailedRecentListStillOpensTheWorkspace) {
  file("a.md");
  // Without its table, remembering the workspace fails, while the folder and its watch must still
  // be set.
  ASSERT_TRUE(engine->database.with(
      [](database::Connection& connection) { return connection.execute("DROP TABLE recent"); }));
  ASSERT_EQ(set_workspace(engine, "main", workspace).value(), workspace);
  EXPECT_EQ(engine->workspaces.folder("main"), workspace);
  EXPECT_EQ(engine->watches.watched().back(), (Watches::Key{workspace, true}));
  EXPECT_TRUE(event_for(workspace));
}

TEST_F(Watching, ChangesReachTheQueue) {
  ASSERT_TRUE(set_workspace(engine, "main", workspace));
  ASSERT_TRUE(event_for(workspace));
  const fs::path made = file("new/inner.md");
  // A file made right after its folder may come before that folder is watched, and then just the
  // folder is reported, so either event will do. The second wait starts only after the first has
  // run its full minute.
  EXPECT_TRUE(event_for(made) || event_for(made.parent_path()));
}

// A workspace holding a folder its user may not read is watched without it, and told once:
// every rename, move or trash refreshes the watches, and must not tell it again.
TEST(Watches, AFolderThatCannotBeWatchedIsToldOnceNotAtEveryUpdate) {
  testing::Scratch scratch;
  const fs::path top = fs::canonical(scratch.root());
  // The unprivileged user must be able to make a folder in here.
  testing::give_to_nobody(top);
  // The body answers a reason instead of using expectations, and an empty string means success. It
  // cannot run as root, for whom mode 0 would not block reading.
  const std::string failure = testing::as_unprivileged([&]() -> std::string {
    if (::mkdir((top / "locked").c_str(), 0) != 0) return "could not make the folder";
    const auto events = std::make_shared<watcher::SharedEvents>();
    Watches watches;
    const Watches::Key key{top, true};
    watches.update({key}, events);
    // The same keys again: the locked folder is still unreadable, yet this must add no second
    // event.
    watches.update({key}, events);
    {
      std::lock_guard hold(events->lock);
      // Asking for what came after 0 gives the whole queue, so a repeated report would be counted.
      const auto all = events->queue.after(0);
      if (all.size() != 1 || !all[0].error) return std::to_string(all.size()) + " events";
      if (*all[0].error != "Could not watch " + (top / "locked").string() + ": Permission denied")
        return "the event says " + *all[0].error;
    }
    if (watches.watched() != Keys{key}) return "the workspace is not watched";
    return {};
  });
  EXPECT_EQ(failure, "");
  std::error_code ignored;
  fs::permissions(top / "locked", fs::perms::owner_all, ignored);  // for the scratch's removal
}

}  // namespace
}  // namespace kimbet::engine
