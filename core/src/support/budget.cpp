/*
 * Admits takers in order of arrival through a queue of tickets, with the shared state under one
 * mutex and all waiters woken to check again after each change.
 */
#include "support/budget.h"

#include <algorithm>
#include <mutex>

namespace kimbet::support {

std::uint64_t Budget::limit() {
  const std::lock_guard hold(lock_);
  return limit_;
}

void Budget::set_limit(std::uint64_t limit) {
  const std::lock_guard hold(lock_);
  limit_ = limit;
  changed_.notify_all();
}

bool Budget::take(std::uint64_t share, const std::stop_token& stop) {
  std::unique_lock hold(lock_);
  const std::uint64_t ticket = next_ticket_++;
  queue_.push_back(ticket);
  const bool served = changed_.wait(hold, stop, [&] {
    // The min stops the unsigned subtraction from wrapping after the limit was lowered: 80 held
    // under a limit of 50 leaves 0.
    return queue_.front() == ticket && (held_ == 0 || share <= limit_ - std::min(held_, limit_));
  });
  queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
  if (served) held_ += share;
  // The next in line may fit too, or may be first now that this one has gone.
  changed_.notify_all();
  return served;
}

void Budget::give(std::uint64_t share) {
  const std::lock_guard hold(lock_);
  held_ -= share;
  changed_.notify_all();
}

std::size_t Budget::waiting() {
  const std::lock_guard hold(lock_);
  return queue_.size();
}

}  // namespace kimbet::support
