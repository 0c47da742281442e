// Each window's workspace folder and index-thread flag, and the search flags: a new flag
// stops the one it replaces, closing stops the last, and a finished search removes only
// its own flag.

#include <gtest/gtest.h>

#include "engine/searches.h"
#include "engine/workspaces.h"

namespace kimbet::engine {
namespace {

TEST(Workspaces, AFolderAndAnIndexThreadPerWindow) {
  Workspaces workspaces;
  EXPECT_EQ(workspaces.folder("main"), std::nullopt);
  workspaces.set_folder("main", "/notes");
  workspaces.set_folder("window-2", "/drafts");
  workspaces.set_folder("main", "/notes/2025");
  EXPECT_EQ(workspaces.folder("main"), "/notes/2025");
  EXPECT_EQ(workspaces.folder("window-2"), "/drafts");

  const StopFlag first = workspaces.restart_indexing("main");
  const StopFlag other = workspaces.restart_indexing("window-2");
  EXPECT_FALSE(*first);
  const StopFlag second = workspaces.restart_indexing("main");
  EXPECT_TRUE(*first);  // the earlier walk of the window stops
  EXPECT_FALSE(*second);

  workspaces.close("main");
  EXPECT_TRUE(*second);
  EXPECT_EQ(workspaces.folder("main"), std::nullopt);
  EXPECT_FALSE(*other);
  EXPECT_EQ(workspaces.folder("window-2"), "/drafts");
  workspaces.close("main");  // nothing left to close
  EXPECT_EQ(workspaces.events()->queue.last, 0u);
}

TEST(Searches, CancelRaisesTheFlagOfItsIdOnly) {
  Searches searches;
  const StopFlag one = searches.start("s1");
  const StopFlag two = searches.start("s2");
  searches.cancel("s1");
  searches.cancel("unknown");
  EXPECT_TRUE(*one);
  EXPECT_FALSE(*two);

  // A search started again under an id keeps its flag when the earlier one finishes.
  const StopFlag again = searches.start("s2");
  searches.finish("s2", two);
  searches.cancel("s2");
  EXPECT_TRUE(*again);
  EXPECT_FALSE(*two);

  searches.finish("s2", again);
  searches.cancel("s2");  // gone: nothing to raise
  const StopFlag fresh = searches.start("s2");
  EXPECT_FALSE(*fresh);
}

}  // namespace
}  // namespace kimbet::engine
