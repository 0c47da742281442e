// Many windows closing at once, as at quit, while other windows keep renaming, moving,
// trashing and locating in their workspace; and the process ending right after the quit's
// wait. Run again under ThreadSanitizer by `make tsan`: every table the closes walk is changed
// meanwhile.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "conversion_jobs/jobs.h"
#include "fixture.h"

namespace kimbet::commands::testing {
namespace {

class QuitConcurrency : public EngineTest {
 protected:
  std::filesystem::path file(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    kimbet::testing::put(path, "# Note\n\nwords\n");
    return path;
  }
  std::string open_path(std::string_view window, const std::filesystem::path& path) {
    return reply(window, text_of({{"type", "open"}, {"path", path.string()}}))["id"]
        .get<std::string>();
  }
};

TEST_F(QuitConcurrency, EightWindowsCloseAtOnceWhileOthersMoveRenameTrashAndLocate) {
  constexpr int kClosing = 8;
  constexpr int kDocuments = 50;
  constexpr int kBusy = 4;
  const auto workspace = scratch / "workspace";
  std::vector<std::string> closing;
  for (int w = 0; w < kClosing; ++w) {
    const std::string window = "closing-" + std::to_string(w);
    closing.push_back(window);
    std::vector<std::filesystem::path> notes;
    for (int d = 0; d < kDocuments; ++d)
      notes.push_back(file(scratch / window / ("n" + std::to_string(d) + ".md")));
    reply(window, text_of({{"type", "workspace"}, {"path", (scratch / window).string()}}));
    for (const auto& note : notes) open_path(window, note);
  }
  std::filesystem::create_directories(workspace);
  for (int w = 0; w < kBusy; ++w) {
    const std::string window = "busy-" + std::to_string(w);
    reply(window, text_of({{"type", "workspace"}, {"path", workspace.string()}}));
  }

  std::atomic<bool> closed{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < kBusy; ++w) {
    threads.emplace_back([&, w] {
      const std::string window = "busy-" + std::to_string(w);
      const auto own = workspace / window;
      std::filesystem::create_directories(own / "away");
      for (int round = 0; !closed || round < 20; ++round) {
        const auto note = file(own / ("r" + std::to_string(round) + ".md"));
        const std::string id = open_path(window, note);
        (void)run(window, text_of({{"type", "locate"}, {"id", id}, {"line", 1}}));
        (void)run(window,
                  text_of({{"type", "renamePath"}, {"path", note.string()}, {"name", "s"}}));
        (void)run(window, text_of({{"type", "movePath"},
                                   {"from", (own / "s.md").string()},
                                   {"to", (own / "away").string()}}));
        (void)run(window, text_of({{"type", "trash"}, {"paths", {(own / "away/s.md").string()}}}));
        (void)run(window, text_of({{"type", "close"}, {"id", id}, {"discard", true}}));
      }
    });
  }
  std::vector<std::thread> closes;
  for (const std::string& window : closing)
    closes.emplace_back([&, window] { reply(window, R"({"type":"windowClosed"})"); });
  for (auto& close : closes) close.join();
  closed = true;
  for (auto& thread : threads) thread.join();

  const auto owners =
      engine->coordinator.with([](const auto& coordinator) { return coordinator.owners; });
  for (const auto& [id, owner] : owners) EXPECT_FALSE(owner.starts_with("closing-")) << id;
}

// The process may end as soon as the quit's wait has seen the last conversion worker end:
// nothing of what the wait counts by may be touched after that. Under ThreadSanitizer a
// worker still at it while the process ends is reported, and the child exits with the
// report's status instead of 0.
TEST_F(QuitConcurrency, TheProcessEndsRightAfterTheQuitSawItsLastConversionEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path page = file(scratch / "page.html");
  EXPECT_EXIT(
      {
        for (int w = 0; w < 8; ++w)
          (void)run("importing-" + std::to_string(w),
                    text_of({{"type", "convert"},
                             {"input", {{"kind", "import"}, {"path", page.string()}}}}));
        const bool ended = conversion_jobs::stop_all(*engine, std::chrono::seconds(30), [] {});
        std::filesystem::remove_all(scratch.root());
        std::exit(ended ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kimbet::commands::testing
