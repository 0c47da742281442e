/*
 * Feeds desktop events to RunEvents and checks what reaches the windows, the pages and the Engine.
 * Opened URLs go into a queue shared with the Engine, so they may arrive before it exists; focus
 * is ignored until attach is called. Quitting and closing are a dialogue: a live page is sent an
 * event and its window stays, while a window whose page is dead is closed directly. exit comes
 * last and seals the history.
 */
#include "main/run_events.h"

#include <gtest/gtest.h>

#include "commands/execute.h"
#include "fake_app.h"
#include "filesystem/scratch.h"
#include "history/operations.h"

namespace kimbet::main {
namespace {

using testing::AppTest;
using testing::FakeApp;

TEST(OpenedPath, TakesLocalFileUrlsOnly) {
  struct Case {
    std::string_view url;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/a/notes.md", "/home/a/notes.md"},
      {"file://localhost/home/a/notes.md", "/home/a/notes.md"},
      {"file:///home/a/my%20notes.md", "/home/a/my notes.md"},
      {"file:///home/a/%E6%96%87.md", "/home/a/\xE6\x96\x87.md"},
      {"file:///home/a/b.md?x=1#top", "/home/a/b.md"},
      {"file:///home/a/100%", "/home/a/100%"},
      {"file:///home/a/%zz", "/home/a/%zz"},
      {"kimbet:///doc.md", "/doc.md"},
      {"file://example.com/home/a.md", std::nullopt},
      {"file://127.0.0.1/home/a.md", std::nullopt},
      {"file://[::1]/home/a.md", std::nullopt},
      {"file://localhost", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"notes.md", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = opened_path(c.url);
    // ASSERT, because the body below reads both optionals once it knows that path is set.
    ASSERT_EQ(path.has_value(), c.path.has_value()) << c.url;
    if (path) {
      EXPECT_EQ(path->native(), *c.path) << c.url;
    }
  }
}

// A URL that gives no path is dropped without stopping the ones after it, and the main window is
// focused once per batch, not once per path.
TEST_F(AppTest, OpenedQueuesPathsInOrderAndFocusesMainOnce) {
  app.host->add("main");
  RunEvents events(app, pending);
  events.opened({"file:///a.md", "file://elsewhere/b.md", "file:///c%20d.md"});
  EXPECT_EQ(pending->with([](auto& requests) { return requests; }),
            (std::vector<std::filesystem::path>{"/a.md", "/c d.md"}));
  EXPECT_EQ(app.host->calls(), std::vector<std::string>{"focus main"});
}

// The slash marks a folder for whoever reads the queue. It is decided by what is on disk at that
// moment: notes gets one, notes/ gets no second, and gone, which does not exist, stays as it is.
// Repeated paths are kept.
TEST_F(AppTest, OpenedFoldersAreQueuedEndingInASlash) {
  kimbet::testing::Scratch scratch;
  std::filesystem::create_directory(scratch / "notes");
  kimbet::testing::put(scratch / "plan.md", "# Plan\n");
  const std::string root = "file://" + scratch.root().string();
  RunEvents events(app, pending);
  events.opened({root + "/notes", root + "/plan.md", root + "/notes/", root + "/gone"});
  // The slash counts in this comparison, since std::filesystem treats "notes/" and "notes" as
  // different paths.
  EXPECT_EQ(pending->with([](auto& requests) { return requests; }),
            (std::vector<std::filesystem::path>{scratch.root() / "notes/", scratch / "plan.md",
                                                scratch.root() / "notes/", scratch / "gone"}));
}

TEST_F(AppTest, OpenedWithoutMainQueuesAndFocusesNothing) {
  RunEvents events(app, pending);
  events.opened({"file:///a.md"});
  EXPECT_EQ(pending->with([&](auto& locked) { return locked.size(); }), 1u);
  EXPECT_TRUE(app.host->calls().empty());
}

// attach has nothing to hand over: the Engine and the events share one queue.
TEST_F(AppTest, OpenedBeforeTheEngineIsKeptForIt) {
  RunEvents events(app, pending);
  events.opened({"file:///early.md"});
  events.attach(engine);
  EXPECT_EQ(engine->open_requests->with([](auto& requests) { return requests; }),
            std::vector<std::filesystem::path>{"/early.md"});
}

TEST_F(AppTest, FocusSkipsOverlaysAndNeedsTheEngine) {
  RunEvents events(app, pending);
  events.focused("window-1");  // no Engine yet: ignored
  events.attach(engine);
  // Still the starting value, so the focus reported before attach was dropped and not replayed.
  EXPECT_EQ(engine->coordinator.with([&](auto& locked) { return locked.focused; }), "main");
  events.focused("window-2");
  events.focused("shot-0");
  EXPECT_EQ(engine->coordinator.with([&](auto& locked) { return locked.focused; }), "window-2");
}

// The exit goes ahead with no window open or with the code 2147483647. Otherwise it is held once
// and every page is told to quit, and an overlay alone is enough to hold it.
TEST_F(AppTest, ExitRequestBranches) {
  struct Case {
    std::vector<std::string> windows;
    std::optional<int> code;
    bool goes_ahead;
  };
  const Case cases[] = {
      {{}, std::nullopt, true},
      {{"main"}, 2147483647, true},
      {{"main", "window-1"}, std::nullopt, false},
      {{"main"}, 1, false},
      {{"shot-0"}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // A new app for each case, so that the held count and the sent events start from nothing.
    FakeApp fresh;
    for (const std::string& label : c.windows) fresh.host->add(label);
    RunEvents events(fresh, pending);
    EXPECT_EQ(events.exit_requested(c.code), c.goes_ahead) << c.windows.size();
    EXPECT_EQ(fresh.held, c.goes_ahead ? 0 : 1);
    EXPECT_EQ(fresh.sent.empty(), c.goes_ahead);
    if (!c.goes_ahead) {
      EXPECT_EQ(fresh.sent, std::vector<std::string>{"* kimbet:quit null"});
    }
  }
}

// window-a closes during the exit request because its page cannot answer, and its document leaves
// the Engine with it. main is alive, so the exit is still held for it.
TEST_F(AppTest, QuitClosesWindowsWhosePageIsDeadAndKeepsTheirSessions) {
  app.host->add("main");
  app.host->add("window-a");
  const std::string id = [&] {
    auto opened = commands::execute(
        engine, "window-a", commands::Request{commands::Request::OpenUntitled{.text = "x"}});
    return (*opened)["id"].get<std::string>();
  }();
  app.dead.insert("window-a");
  RunEvents events(app, pending);
  events.attach(engine);
  EXPECT_FALSE(events.exit_requested(std::nullopt));
  EXPECT_FALSE(app.host->has("window-a"));
  EXPECT_TRUE(app.host->has("main"));
  EXPECT_FALSE(engine->document(id).ok());
  EXPECT_EQ(app.sent, std::vector<std::string>{"* kimbet:quit null"});
  // A page that dies while the quit waits for it is closed as well.
  events.page_gone("main");
  EXPECT_FALSE(app.host->has("main"));
  // With main gone no window is left, so the same request now goes ahead.
  EXPECT_TRUE(events.exit_requested(std::nullopt));
}

// The same event as in the quit test, but with no quit pending: a crashed page alone must not take
// its window away.
TEST_F(AppTest, PageGoneOutsideAQuitLeavesTheWindow) {
  app.host->add("main");
  RunEvents events(app, pending);
  events.attach(engine);
  app.dead.insert("main");
  events.page_gone("main");
  EXPECT_TRUE(app.host->has("main"));
}

// The event is addressed to main alone, and main stays open because closing it is now up to its
// page.
TEST_F(AppTest, CloseButtonAsksALivePageAndClosesADeadOne) {
  app.host->add("main");
  app.host->add("window-b");
  app.dead.insert("window-b");
  RunEvents events(app, pending);
  events.attach(engine);
  events.close_requested("main");
  EXPECT_EQ(app.sent, std::vector<std::string>{"main kimbet:close null"});
  EXPECT_TRUE(app.host->has("main"));
  events.close_requested("window-b");
  EXPECT_FALSE(app.host->has("window-b"));
}

TEST_F(AppTest, ExitSealsTheHistoryOfEveryOpenDocument) {
  RunEvents events(app, pending);
  events.exit();  // no Engine: nothing to do
  events.attach(engine);
  const auto path = scratch.root() / "a.md";
  kimbet::testing::put(path, "x");
  auto opened = commands::execute(engine, "window-c",
                                  commands::Request{commands::Request::Open{.path = path}});
  ASSERT_TRUE(opened.ok());
  // A second document with no file behind it, so exit has to get past one that has no path to keep
  // a history under.
  ASSERT_TRUE(commands::execute(engine, "window-c",
                                commands::Request{commands::Request::OpenUntitled{.text = "y"}}));
  const std::string id = (*opened)["id"].get<std::string>();
  // The change replaces the empty range from 1 to 1 with "z", which turns "x" into "xz". Revision
  // 0 is that of the freshly opened document.
  ASSERT_TRUE(
      commands::execute(engine, "window-c",
                        commands::Request{commands::Request::Edit{
                            .id = id, .revision = 0, .changes = {{1, 1, "z"}}, .authorship = {}}}));
  events.exit();
  // The history is looked up by canonical path, so the test resolves its scratch path first in
  // case the temporary folder is reached through a link.
  const auto versions = history::list(engine->database, std::filesystem::canonical(path)).value();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(history::text(engine->database, versions[0].id).value(), "xz");
  EXPECT_TRUE(versions[0].sealed);
}

}  // namespace
}  // namespace kimbet::main
