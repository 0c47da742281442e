#include "support/ranked_mutex.h"

#ifndef NDEBUG
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#endif

namespace kimbet::support {

#ifndef NDEBUG
namespace {

// The ranks the thread holds, one bit each: by the rule a thread never holds two locks
// of one rank, so a set of ranks says all a stack of them would.
thread_local unsigned t_held = 0;

const char* name(unsigned rank) {
  // In the order of Rank, one name each.
  static constexpr const char* kNames[] = {
      "AI settings", "file",     "snapshot",    "conversion jobs", "table",
      "document",    "capture",  "coordinator", "pending-open",    "AI jobs",
      "AI job",      "shortcut", "leaf"};
  static_assert(std::size(kNames) == static_cast<unsigned>(Rank::kLeaf) + 1);
  return kNames[rank];
}

void check_order(Rank rank) {
  const auto wanted = static_cast<unsigned>(rank);
  const unsigned not_below = t_held >> wanted;
  if (not_below == 0) return;
  const unsigned highest = wanted + static_cast<unsigned>(std::bit_width(not_below)) - 1;
  std::fprintf(stderr, "Lock order: a %s lock taken while a %s lock is held\n", name(wanted),
               name(highest));
  std::abort();
}

}  // namespace

void RankedMutex::lock() {
  check_order(rank_);
  mutex_.lock();
  t_held |= 1u << static_cast<unsigned>(rank_);
}

void RankedMutex::unlock() {
  t_held &= ~(1u << static_cast<unsigned>(rank_));
  mutex_.unlock();
}
#else
void RankedMutex::lock() {
  mutex_.lock();
}

void RankedMutex::unlock() {
  mutex_.unlock();
}
#endif

}  // namespace kimbet::support
