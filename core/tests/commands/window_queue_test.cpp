// The order of a driver's requests: one window's run one after another in the order they
// came, whatever their settling thread; different windows' run at once; and what waits
// behind a running request is bounded per window.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/window_queue.h"
#include "support/pool.h"

namespace kimbet::commands {
namespace {

using ::testing::ElementsAre;

// Records each start as "label item"; an item named "now" settles before its start returns
// (as a refusal does), any other when the test settles it.
struct Recorder {
  std::vector<std::string> started;
  std::map<std::string, std::function<void()>> running;
  WindowQueue<std::string> queue{
      [this](const std::string& label, std::string item, std::function<void()> settled) {
        started.push_back(label + " " + item);
        if (item == "now")
          settled();
        else
          running.emplace(item, std::move(settled));
      }};

  void settle(const std::string& item) {
    auto settled = std::move(running.at(item));
    running.erase(item);
    settled();
  }
};

TEST(WindowQueue, RequestsWaitingPastTheBoundAreHandedBack) {
  constexpr std::size_t kMiB = 1 << 20;
  Recorder r;
  // A window that runs nothing starts a request whatever it holds.
  EXPECT_EQ(r.queue.push("main", "slow", 200 * kMiB), std::nullopt);
  EXPECT_EQ(r.queue.push("main", "a", 64 * kMiB), std::nullopt);
  EXPECT_EQ(r.queue.push("main", "b", 60 * kMiB), std::nullopt);
  EXPECT_EQ(r.queue.push("main", "c", 5 * kMiB), "c");
  EXPECT_EQ(r.queue.push("main", "d", 4 * kMiB), std::nullopt);  // 128 MiB waiting
  EXPECT_EQ(r.queue.push("main", "e", 1), "e");
  EXPECT_EQ(r.queue.push("other", "x", 100 * kMiB), std::nullopt);
  EXPECT_THAT(r.started, ElementsAre("main slow", "other x"));

  r.settle("slow");
  EXPECT_THAT(r.started, ElementsAre("main slow", "other x", "main a"));
  // A request that started no longer waits: its room is free again.
  EXPECT_EQ(r.queue.push("main", "f", 64 * kMiB), std::nullopt);
  EXPECT_EQ(r.queue.push("main", "g", 1), "g");
  r.settle("x");
  r.settle("a");
  r.settle("b");
  r.settle("d");
  EXPECT_THAT(r.started,
              ElementsAre("main slow", "other x", "main a", "main b", "main d", "main f"));
  r.settle("f");
  r.queue.wait_idle();
  EXPECT_EQ(r.queue.push("main", "h", 300 * kMiB), std::nullopt);
  EXPECT_THAT(r.running, ::testing::SizeIs(1));
  r.settle("h");
}

// Requests that settle inside their start are looped over: a long run of them behind a
// slow one neither deepens the stack nor loses its order.
TEST(WindowQueue, RequestsSettledAtOnceRunInALoop) {
  Recorder r;
  r.queue.push("main", "slow", 0);
  for (int i = 0; i < 200'000; ++i) r.queue.push("main", "now", 0);
  r.queue.push("main", "last", 0);
  EXPECT_EQ(r.started.size(), 1u);
  r.settle("slow");
  ASSERT_EQ(r.started.size(), 200'002u);
  EXPECT_EQ(r.started.back(), "main last");
  r.settle("last");
  r.queue.wait_idle();
}

// Settled on the pool's threads, each window's requests still run one at a time and in
// order, while the windows run at once.
TEST(WindowQueueConcurrency, EachWindowRunsOneRequestAtATimeInOrder) {
  constexpr int kWindows = 8;
  constexpr int kRequests = 500;
  support::Pool pool(16);
  std::mutex lock;
  std::map<std::string, std::vector<int>> ran;
  std::map<std::string, std::atomic<int>> running;
  for (int w = 0; w < kWindows; ++w) running[std::to_string(w)] = 0;
  std::atomic<int> overlaps = 0;
  WindowQueue<int> queue([&](const std::string& label, int item, std::function<void()> settled) {
    pool.submit([&, label, item, settled = std::move(settled)] {
      if (running.at(label).fetch_add(1) != 0) ++overlaps;
      {
        std::lock_guard guard(lock);
        ran[label].push_back(item);
      }
      running.at(label).fetch_sub(1);
      settled();
    });
  });
  for (int i = 0; i < kRequests; ++i) {
    for (int w = 0; w < kWindows; ++w) EXPECT_EQ(queue.push(std::to_string(w), i, 1), std::nullopt);
  }
  queue.wait_idle();
  EXPECT_EQ(overlaps, 0);
  std::vector<int> expected(kRequests);
  for (int i = 0; i < kRequests; ++i) expected[i] = i;
  for (int w = 0; w < kWindows; ++w) EXPECT_EQ(ran[std::to_string(w)], expected) << w;
}

}  // namespace
}  // namespace kimbet::commands
