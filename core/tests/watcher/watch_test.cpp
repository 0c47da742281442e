#include "watcher/watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "filesystem/paths.h"
#include "filesystem/scratch.h"
#include "unprivileged.h"

namespace kimbet::watcher {
namespace {

using testing::put;

TEST(Events, KeepTheNewest256WithGrowingSequenceNumbers) {
  Events events;
  events.push({"/a"}, std::nullopt);
  ASSERT_EQ(events.after(0).size(), 1u);
  EXPECT_EQ(events.after(0)[0], (ChangeEvent{1, {"/a"}, std::nullopt}));
  for (int i = 2; i <= 300; ++i) events.push({}, fmt::format("e{}", i));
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

// Makes in `top` seventeen folders of 250-letter names, each in the one before, through
// descriptors: the path of the deepest is past 4,096 bytes, too long to be named whole.
// Answers whether all were made.
bool make_chain(const std::filesystem::path& top) {
  const std::string name(250, 'd');
  int folder = ::open(top.c_str(), O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 17 && folder >= 0; ++level) {
    const int next = ::mkdirat(folder, name.c_str(), 0700) == 0
                         ? ::openat(folder, name.c_str(), O_DIRECTORY | O_CLOEXEC)
                         : -1;
    ::close(folder);
    folder = next;
  }
  if (folder < 0) return false;
  ::close(folder);
  return true;
}

// Removes the folder `name` in `parent` and the folders of that name nested in it, deepest
// first, through descriptors: their paths may be too long to be named whole.
void remove_chain(int parent, const std::string& name) {
  const int folder = ::openat(parent, name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  remove_chain(folder, name);
  ::close(folder);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Removes what make_chain made in `top`.
void remove_chain(const std::filesystem::path& top) {
  const int folder = ::open(top.c_str(), O_DIRECTORY | O_CLOEXEC);
  remove_chain(folder, std::string(250, 'd'));
  ::close(folder);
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
  // names `path`, and answers the events up to and including it; none when it does not come.
  std::optional<std::vector<ChangeEvent>> upto(const std::filesystem::path& path) {
    for (int i = 0; i < 1000; ++i) {
      auto all = snapshot();
      for (std::size_t k = 0; k < all.size(); ++k)
        if (names(all[k], path)) return std::vector<ChangeEvent>(all.begin(), all.begin() + k + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // The same, failing the test when the event does not come.
  std::vector<ChangeEvent> until(const std::filesystem::path& path) {
    if (auto seen = upto(path)) return *std::move(seen);
    ADD_FAILURE() << "no event for " << path;
    return snapshot();
  }
  // Waits, as `until` does, for an error event whose text holds `reason`.
  bool error_with(std::string_view reason) {
    for (int i = 0; i < 1000; ++i) {
      for (const auto& event : snapshot())
        if (event.error && event.error->find(reason) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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
  {
    std::ifstream in(root / "read.md");
    std::string line;
    std::getline(in, line);
  }
  put(root / "saved.md", "new");
  const auto seen = until(root / "saved.md");
  EXPECT_FALSE(any_names(seen, root / "read.md"));
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].sequence, seen[i - 1].sequence + 1);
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
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].sequence, seen[i - 1].sequence + 1);
}

TEST_F(Watching, AnOverflowBecomesAnErrorEvent) {
  auto watcher = watch_mode(root.string(), events, false);
  ASSERT_TRUE(watcher.ok());
  {
    // The delivery thread blocks on the queue's lock while the kernel's queue of
    // notifications (16,384 by default) runs over.
    const std::lock_guard hold(events->lock);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 7000; ++i) put(root / fmt::format("f{}", i), "x");
  }
  for (int i = 0; i < 1000; ++i) {
    for (const auto& event : snapshot())
      if (event.error && event.paths.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "no overflow event";
}

// Folders that appear where they cannot be watched: each is reported as an error event
// with the system's reason, and watching goes on.
TEST_F(Watching, AFolderThatCannotBeWatchedBecomesAnErrorEvent) {
  struct Case {
    const char* name;
    // Make, in the watched folder `inner` (whose sibling `outside` is not watched), the
    // folder that cannot be watched: `before` runs before the watcher starts, `after` once
    // it watches.
    void (*before)(const std::filesystem::path& inner);
    void (*after)(const std::filesystem::path& inner, const std::filesystem::path& outside);
    const char* reason;
    // Removes what the scratch folder's own removal cannot reach, if anything.
    void (*undo)(const std::filesystem::path& inner) = nullptr;
  };
  const Case cases[] = {
      {"a link loop on the way",
       [](const std::filesystem::path& inner) {
         std::filesystem::create_directories(inner / "a/b");
       },
       // The watch of b keeps its path inner/a/b while a lives on outside the watched
       // tree; inner/a becomes a link to itself, so the path of a folder made in b now
       // runs through a loop.
       [](const std::filesystem::path& inner, const std::filesystem::path& outside) {
         std::filesystem::rename(inner / "a", outside / "a");
         std::filesystem::create_directory_symlink("a", inner / "a");
         std::filesystem::create_directory(outside / "a/b/new");
       },
       "Too many levels of symbolic links"},
      {"a path longer than the system takes", [](const std::filesystem::path&) {},
       [](const std::filesystem::path& inner, const std::filesystem::path&) {
         ASSERT_TRUE(make_chain(inner));
       },
       "File name too long", [](const std::filesystem::path& inner) { remove_chain(inner); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path inner = root / c.name / "inner";
    const std::filesystem::path outside = root / c.name / "outside";
    std::filesystem::create_directories(inner);
    std::filesystem::create_directories(outside);
    c.before(inner);
    auto watcher = watch_mode(inner.string(), events, true);
    ASSERT_TRUE(watcher.ok()) << watcher.error().debug();
    c.after(inner, outside);
    EXPECT_TRUE(error_with(c.reason)) << "no error event naming " << c.reason;
    put(inner / "sentinel.md", "x");
    until(inner / "sentinel.md");
    if (c.undo) c.undo(inner);
  }
}

// Folders below the watched one that cannot be watched when watching starts: they are left
// out, told once as one error event naming the first, and the rest is watched. Run as an
// ordinary user, whom a folder of mode 0000 stops.
TEST_F(Watching, FoldersThatCannotBeWatchedAtTheStartAreLeftOut) {
  struct Case {
    const char* name;
    // Makes, in the folder `top` to be watched, the folders that cannot be watched; answers
    // whether it could.
    bool (*make)(const std::filesystem::path& top);
    const char* reason;  // how the error event ends
    // Makes removable again what the scratch folder's own removal cannot reach.
    void (*undo)(const std::filesystem::path& top);
  };
  const Case cases[] = {
      {"two folders no one may read",
       [](const std::filesystem::path& top) {
         for (const char* name : {"a", "b"})
           if (::mkdir((top / name).c_str(), 0) != 0) return false;
         return true;
       },
       ": Permission denied (and 1 more folder)",
       [](const std::filesystem::path& top) {
         for (const char* name : {"a", "b"}) ::chmod((top / name).c_str(), 0700);
       }},
      {"a path longer than the system takes", make_chain, ": File name too long",
       [](const std::filesystem::path& top) { remove_chain(top); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path top = root / c.name;
    std::filesystem::create_directories(top / "open");
    testing::give_to_nobody(root);
    const std::string failure = testing::as_unprivileged([&]() -> std::string {
      if (!c.make(top)) return "could not make the folders";
      auto watcher = watch_mode(top.string(), events, true);
      if (!watcher) return "watching failed: " + watcher.error().debug();
      put(top / "open/file.md", "x");
      if (!upto(top / "open/file.md")) return "no event for the file";
      std::vector<std::string> errors;
      for (const auto& event : snapshot())
        if (event.error) errors.push_back(*event.error);
      if (errors.size() != 1) return fmt::format("{} error events", errors.size());
      const std::string& error = errors.front();
      if (!error.starts_with("Could not watch " + (top / "").string()) ||
          !error.ends_with(c.reason))
        return "the error event says " + error;
      return {};
    });
    EXPECT_EQ(failure, "");
    c.undo(top);
  }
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
