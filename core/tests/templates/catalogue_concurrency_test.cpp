// Threads that reach the catalogue first, together, share the one load.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"

namespace kimbet::conversion::templates {
namespace {

TEST(CatalogueConcurrency, ThreadsCallingListAndFindAtOnceGetTheSameRecords) {
  constexpr int kThreads = 8;
  // Sized before any thread starts. Each thread writes only its own index, so the vectors need no
  // lock.
  std::vector<const Template*> found(kThreads);
  std::vector<const char*> listed(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Even threads list first and odd ones find first, so either call may be the one that meets
      // an unloaded catalogue.
      if (i % 2 == 0) {
        listed[i] = list().back().id.data();
        found[i] = find("business-memo");
      } else {
        found[i] = find("business-memo");
        listed[i] = list().back().id.data();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    // Compares addresses, not values: a second load would give equal records elsewhere in memory.
    EXPECT_EQ(found[i], &TEMPLATES().back());
    EXPECT_EQ(listed[i], TEMPLATES().back().id.data());
  }
}

}  // namespace
}  // namespace kimbet::conversion::templates
