/*
 * Reads the wall clock for whole seconds and the steady clock for elapsed time, so setting the
 * system's time can shift the first but not the second.
 */
#include "platform/clock.h"

#include <algorithm>

namespace kimbet::platform {

std::int64_t SystemClock::unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::optional<double> SystemClock::since_start_ms() {
  if (!started_) return std::nullopt;
  const auto elapsed = std::chrono::steady_clock::now() - *started_;
  // Seconds and leftover nanoseconds are converted apart: 1.5 s splits into 1 and 500000000,
  // giving (1 + 0.5) * 1000 = 1500.0.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  return (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace kimbet::platform
