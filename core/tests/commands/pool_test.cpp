// The request pool: jobs run at once, a throwing job harms nobody, idle threads end, and
// jobs still queued when the pool goes away are dropped unrun.

#include "support/pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace kimbet::support {
namespace {

using namespace std::chrono_literals;

// Waits, with a deadline that only a hang reaches, until `done` holds.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Pool, JobsRunAtTheSameTime) {
  Pool pool(16);
  constexpr int kJobs = 8;
  std::mutex lock;
  std::condition_variable all_in;
  int started = 0;
  std::atomic<int> met{0};
  for (int i = 0; i < kJobs; ++i) {
    pool.submit([&] {
      std::unique_lock guard(lock);
      ++started;
      all_in.notify_all();
      // Each job waits for every other one: only jobs running side by side get past.
      if (all_in.wait_for(guard, 30s, [&] { return started == kJobs; })) ++met;
    });
  }
  ASSERT_TRUE(eventually([&] { return met == kJobs; }));
}

TEST(Pool, AThrowingJobLeavesThePoolServing) {
  Pool pool(2);
  pool.submit([] { throw std::runtime_error("boom"); });
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
}

TEST(Pool, IdleThreadsEndAndComeBackOnDemand) {
  Pool pool(4, 10ms);
  std::promise<void> first;
  pool.submit([&] { first.set_value(); });
  first.get_future().wait();
  ASSERT_TRUE(eventually([&] { return pool.threads() == 0; }));
  std::promise<void> again;
  pool.submit([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(30s), std::future_status::ready);
}

TEST(Pool, QueuedJobsAreDroppedUnrunWhenThePoolGoesAway) {
  // A job that notes whether it ran and whether it was destroyed.
  struct Noted {
    std::shared_ptr<std::atomic<int>> state;  // 1 ran, 2 dropped unrun
    bool ran = false;
    Noted(std::shared_ptr<std::atomic<int>> s) : state(std::move(s)) {}
    Noted(Noted&& other) noexcept : state(std::move(other.state)), ran(other.ran) {}
    ~Noted() {
      if (state && !ran) *state = 2;
    }
    void operator()() {
      ran = true;
      *state = 1;
    }
  };
  auto pool = std::make_unique<Pool>(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> busy;
  pool->submit([&busy, released] {
    busy.set_value();
    released.wait();
  });
  busy.get_future().wait();
  auto state = std::make_shared<std::atomic<int>>(0);
  pool->submit(Noted(state));
  std::thread closing([&] { pool.reset(); });
  ASSERT_TRUE(eventually([&] { return *state == 2; }));
  release.set_value();
  closing.join();
}

}  // namespace
}  // namespace kimbet::support
