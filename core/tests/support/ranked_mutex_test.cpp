// The lock order: locks taken in rank order work, a lock out of order ends a debug build's
// process before it waits, naming both ranks.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ranked_mutex.h"

namespace kimbet::support {
namespace {

// Files, document, coordinator, leaf is a rising order. The document lock is let go from the
// middle while the coordinator lock stays held, so the record of held ranks cannot be a plain
// stack.
TEST(RankedMutex, LocksInRankOrderAndReleasedInAnyOrder) {
  RankedMutex files(Rank::kFiles), document(Rank::kDocument), coordinator(Rank::kCoordinator);
  RankedMutex leaf(Rank::kLeaf), another_document(Rank::kDocument);
  {
    // These are unique_locks because a lock_guard could not be released before the end of the
    // block.
    std::unique_lock hold_files(files);
    std::unique_lock hold_document(document);
    std::unique_lock hold_coordinator(coordinator);
    hold_document.unlock();
    const std::lock_guard hold_leaf(leaf);
  }
  // Held by another thread, the same ranks are no inversion here.
  std::unique_lock hold_document(document);
  // Held ranks count per thread. This thread keeps a document lock while the other takes a second
  // one, which within one thread would abort. The join comes before the unlock, so the overlap
  // lasts for the other thread's whole run.
  std::thread([&] {
    const std::lock_guard hold_other(another_document);
    const std::lock_guard hold_coordinator(coordinator);
  }).join();
  hold_document.unlock();
  // Equal ranks clash only when held together. The first document lock is gone by now, so this one
  // is in order.
  const std::lock_guard one_after_the_other(another_document);
}

#ifndef NDEBUG
// `held` is locked first and `taken` second. EXPECT_DEATH reads `message` as a regular expression
// and looks for it in the dying process's error output.
struct Inversion {
  Rank held;
  Rank taken;
  const char* message;
};

class RankedMutexDeathTest : public ::testing::TestWithParam<Inversion> {};

TEST_P(RankedMutexDeathTest, ALockOutOfOrderAborts) {
  // This style runs the test binary afresh for the child instead of continuing from a bare fork,
  // which is unreliable once a process has started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Inversion& inversion = GetParam();
  RankedMutex held(inversion.held), taken(inversion.taken);
  // The block runs in the child process only, so in the parent neither mutex is ever locked.
  EXPECT_DEATH(
      {
        const std::lock_guard first(held);
        const std::lock_guard second(taken);
      },
      inversion.message);
}

// A lock of the same rank is refused just like one of a lower rank, as the document and leaf pairs
// show.
INSTANTIATE_TEST_SUITE_P(
    Ranks, RankedMutexDeathTest,
    ::testing::Values(
        Inversion{Rank::kCoordinator, Rank::kDocument,
                  "Lock order: a document lock taken while a coordinator lock is held"},
        Inversion{Rank::kDocument, Rank::kDocument,
                  "Lock order: a document lock taken while a document lock is held"},
        Inversion{Rank::kDocument, Rank::kTable,
                  "Lock order: a table lock taken while a document lock is held"},
        Inversion{Rank::kTable, Rank::kFiles,
                  "Lock order: a file lock taken while a table lock is held"},
        Inversion{Rank::kDocument, Rank::kSnapshots,
                  "Lock order: a snapshot lock taken while a document lock is held"},
        Inversion{Rank::kSnapshots, Rank::kFiles,
                  "Lock order: a file lock taken while a snapshot lock is held"},
        Inversion{Rank::kLeaf, Rank::kLeaf,
                  "Lock order: a leaf lock taken while a leaf lock is held"},
        Inversion{Rank::kOpenRequests, Rank::kCoordinator,
                  "Lock order: a coordinator lock taken while a pending-open lock is held"}));

// Files then pending-open is in order, and so would document after files alone be. The message
// must therefore name the pending-open lock, the highest held, and not the first one taken.
TEST(RankedMutexDeathTest, NamesTheHighestRankHeld) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RankedMutex files(Rank::kFiles), pending(Rank::kOpenRequests), document(Rank::kDocument);
  EXPECT_DEATH(
      {
        const std::lock_guard first(files);
        const std::lock_guard second(pending);
        const std::lock_guard third(document);
      },
      "a document lock taken while a pending-open lock is held");
}
#endif

}  // namespace
}  // namespace kimbet::support
