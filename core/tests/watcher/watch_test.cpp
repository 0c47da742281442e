#include "watcher/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "filesystem/paths.h"
#include "filesystem/scratch.h"

namespace kimbet::watcher {
namespace {

using testing::put;

TEST(Events, KeepTheNewest256WithGrowingSequenceNumbers) {
  Events events;
  events.push({"/a"}, std::nullopt);
  ASSERT_EQ(events.after(0).size(), 1u);
  EXPECT_EQ(events.after(0)[0], (ChangeEvent{1, {"/a"}, std::nullopt}));
  for (int i = 2; i <= 300; ++i) events.push({}, "e" + std::to_string(i));
  const auto all = events.after(0);
  ASSERT_EQ(all.size(), 256u);
  EXPECT_EQ(all.front().sequence, 45u);
  EXPECT_EQ(all.back(), (ChangeEvent{300, {}, "e300"}));
  EXPECT_EQ(events.after(298).size(), 2u);
  EXPECT_TRUE(events.after(300).empty());
}

TEST(Events, ForwardingDropsAccessAndConvertsPaths) {
  SharedEvents events;
  forward_event(events, Notification{Notification::Kind::Access, {"/w/read.md"}});
  forward_event(events, Notification{Notification::Kind::Modify, {"/w/caf\xe9.md", "/w/b.md"}});
  forward_event(events, WatchError{"it broke"});
  const auto all = events.queue.after(0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], (ChangeEvent{1, {"/w/caf\uFFFD.md", "/w/b.md"}, std::nullopt}));
  EXPECT_EQ(all[1], (ChangeEvent{2, {}, "it broke"}));
}

class Watching : public ::testing::Test {
 protected:
  Watching() : root(*filesystem::canonical(scratch.root())) {}

  std::shared_ptr<SharedEvents> events = std::make_shared<SharedEvents>();
  testing::Scratch scratch;
  std::filesystem::path root;

  std::vector<ChangeEvent> snapshot() {
    const std::lock_guard hold(events->lock);
    return events->queue.after(0);
  }
  static bool names(const ChangeEvent& event, const std::filesystem::path& path) {
    for (const auto& p : event.paths)
      if (p == path.string()) return true;
    return false;
  }
  // Waits (up to a generous bound, so a slow machine is no failure) for an event that
  // names `path`, and answers the events up to and including it.
  std::vector<ChangeEvent> until(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
      auto all = snapshot();
      for (std::size_t k = 0; k < all.size(); ++k)
        if (names(all[k], path)) return {all.begin(), all.begin() + k + 1};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no event for " << path;
    return snapshot();
  }
  static bool any_names(const std::vector<ChangeEvent>& all, const std::filesystem::path& path) {
    for (const auto& event : all)
      if (names(event, path)) return true;
    return false;
  }
};

TEST_F(Watching, SavingIsReportedAndReadingIsNot) {
  put(root / "read.md", "text");
  auto watcher = watch_mode(root.string(), events, false);
  ASSERT_TRUE(watcher.ok()) << watcher.error().debug();
  { std::ifstream in(root / "read.md"); std::string line; std::getline(in, line); }
  put(root / "saved.md", "new");
  const auto seen = until(root / "saved.md");
  EXPECT_FALSE(any_names(seen, root / "read.md"));
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].sequence, seen[i - 1].sequence + 1);
}

TEST_F(Watching, OnlyARecursiveWatcherSeesSubfolders) {
  std::filesystem::create_directory(root / "sub");
  auto flat = watch_mode(root.string(), events, false);
  ASSERT_TRUE(flat.ok());
  put(root / "sub/inner.md", "x");
  put(root / "sentinel.md", "x");
  EXPECT_FALSE(any_names(until(root / "sentinel.md"), root / "sub/inner.md"));

  auto deep = watch_mode(root.string(), events, true);
  ASSERT_TRUE(deep.ok());
  put(root / "sub/inner2.md", "x");
  until(root / "sub/inner2.md");
}

TEST_F(Watching, FoldersMadeAfterTheStartAreFollowed) {
  auto watcher = watch_mode(root.string(), events, true);
  ASSERT_TRUE(watcher.ok());
  std::filesystem::create_directories(root / "new/deeper");
  put(root / "new/deeper/file.md", "x");
  until(root / "new/deeper/file.md");
  // And a file made later in the new folder, after its watch surely exists.
  put(root / "new/deeper/later.md", "x");
  until(root / "new/deeper/later.md");
}

TEST_F(Watching, AMissingPathFailsWithIo) {
  const auto failed = watch_mode((root / "missing").string(), events, true);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), error::Error::io("No such file or directory"));
}

TEST_F(Watching, ReleasedFoldersAreSilent) {
  std::filesystem::create_directory(root / "gone");
  std::filesystem::create_directory(root / "kept");
  auto watcher = watch_mode(root.string(), events, true);
  ASSERT_TRUE(watcher.ok());
  release(**watcher, (root / "gone").string());
  put(root / "gone/file.md", "x");
  put(root / "kept/sentinel.md", "x");
  EXPECT_FALSE(any_names(until(root / "kept/sentinel.md"), root / "gone/file.md"));
}

TEST_F(Watching, SeveralWatchersShareOneSequence) {
  std::filesystem::create_directory(root / "a");
  std::filesystem::create_directory(root / "b");
  auto a = watch_mode((root / "a").string(), events, false);
  auto b = watch_mode((root / "b").string(), events, false);
  ASSERT_TRUE(a.ok() && b.ok());
  put(root / "a/1.md", "x");
  put(root / "b/2.md", "x");
  put(root / "a/3.md", "x");
  until(root / "b/2.md");
  const auto seen = until(root / "a/3.md");
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].sequence, seen[i - 1].sequence + 1);
}

TEST_F(Watching, AnOverflowBecomesAnErrorEvent) {
  auto watcher = watch_mode(root.string(), events, false);
  ASSERT_TRUE(watcher.ok());
  {
    // The delivery thread blocks on the queue's lock while the kernel's queue of
    // notifications (16,384 by default) runs over.
    const std::lock_guard hold(events->lock);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 7000; ++i) put(root / ("f" + std::to_string(i)), "x");
  }
  for (int i = 0; i < 1000; ++i) {
    for (const auto& event : snapshot())
      if (event.error && event.paths.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no overflow event";
}

TEST_F(Watching, NoEventArrivesAfterTheWatcherIsDropped) {
  auto watcher = watch_mode(root.string(), events, false);
  ASSERT_TRUE(watcher.ok());
  put(root / "before.md", "x");
  until(root / "before.md");
  watcher->reset();
  const auto count = snapshot().size();
  put(root / "after.md", "x");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(snapshot().size(), count);
}

}  // namespace
}  // namespace kimbet::watcher
