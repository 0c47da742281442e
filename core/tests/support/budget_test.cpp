// The shared budget: shares within the limit at once, the others in their turn, a share
// larger than the limit alone, and a stop ending a wait.

#include "support/budget.h"

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

namespace kimbet::support {
namespace {

using namespace std::chrono_literals;

// Starts a take on a thread of its own and answers its outcome to come.
std::future<bool> taking(Budget& budget, std::uint64_t share, std::stop_token stop = {}) {
  return std::async(std::launch::async,
                    [&budget, share, stop] { return budget.take(share, stop); });
}

void wait_for_waiting(Budget& budget, std::size_t count) {
  while (budget.waiting() != count) std::this_thread::sleep_for(1ms);
}

TEST(Budget, SharesThatFitAreTakenAndTheOthersWaitTheirTurn) {
  Budget budget(10);
  ASSERT_TRUE(budget.take(6, {}));
  std::future<bool> large = taking(budget, 8);
  wait_for_waiting(budget, 1);
  // A small share that would fit waits behind the larger one that came first.
  std::future<bool> small = taking(budget, 2);
  wait_for_waiting(budget, 2);
  budget.give(6);
  EXPECT_TRUE(large.get());
  EXPECT_TRUE(small.get());
  EXPECT_EQ(budget.waiting(), 0U);
  budget.give(8);
  budget.give(2);
  // A share over the whole limit is taken when nothing is held.
  EXPECT_TRUE(budget.take(25, {}));
  std::future<bool> after = taking(budget, 1);
  wait_for_waiting(budget, 1);
  budget.give(25);
  EXPECT_TRUE(after.get());
}

TEST(Budget, AStopEndsAWaitAndLetsTheNextInLineGo) {
  Budget budget(10);
  ASSERT_TRUE(budget.take(9, {}));
  std::stop_source stop;
  std::future<bool> stopped = taking(budget, 5, stop.get_token());
  wait_for_waiting(budget, 1);
  std::future<bool> next = taking(budget, 1);
  wait_for_waiting(budget, 2);
  stop.request_stop();
  EXPECT_FALSE(stopped.get());
  EXPECT_TRUE(next.get()) << "9 and 1 fit once the stopped taker has gone";
  budget.set_limit(20);
  EXPECT_EQ(budget.limit(), 20U);
  EXPECT_TRUE(budget.take(10, {}));
}

}  // namespace
}  // namespace kimbet::support
