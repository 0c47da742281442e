#pragma once
// support::Budget: an amount (bytes of memory, say) that holders take a share of while they
// work and give back after, never more in all than its limit. A share that would pass the
// limit waits its turn: takers are served in the order they came, and one whose share is
// larger than the whole limit is served when nobody holds any, so that every taker runs.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <stop_token>

#include "support/ranked_mutex.h"

namespace kimbet::support {

class Budget {
 public:
  explicit Budget(std::uint64_t limit) : limit_(limit) {}
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  // The limit in force; `set_limit` changes it for the takers from then on (tests make it
  // small).
  std::uint64_t limit();
  void set_limit(std::uint64_t limit);

  // Takes `share` once every earlier taker has been served and it fits beside what is held
  // (or nothing is held). Answers false, taking nothing, when `stop` is asked for first.
  bool take(std::uint64_t share, const std::stop_token& stop);
  // Gives back a share that `take` gave.
  void give(std::uint64_t share);

  // How many takers wait now.
  std::size_t waiting();

 private:
  RankedMutex lock_{Rank::kLeaf};
  std::condition_variable_any changed_;
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> queue_;  // the tickets of the waiting takers, oldest first
};

}  // namespace kimbet::support
