#pragma once
// Time, behind a seam: the wall clock that stored rows and the version history read, and
// the time since the process started. `SystemClock` is the real one, `FakeClock` the one
// tests set by hand.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kimbet::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Now in whole Unix seconds (0 before the epoch).
  virtual std::int64_t unix_seconds() = 0;
  // Milliseconds, with their fraction, since the process started; none when the start is
  // not known.
  virtual std::optional<double> since_start_ms() = 0;
};

class SystemClock final : public Clock {
 public:
  // `started`: the moment the process started, taken first thing in `main`; none for a
  // process that does not measure its start.
  explicit SystemClock(std::optional<std::chrono::steady_clock::time_point> started = std::nullopt)
      : started_(started) {}

  std::int64_t unix_seconds() override;
  std::optional<double> since_start_ms() override;

 private:
  const std::optional<std::chrono::steady_clock::time_point> started_;
};

class FakeClock final : public Clock {
 public:
  std::int64_t unix_seconds() override { return unix_.load(); }
  std::optional<double> since_start_ms() override {
    const double since = since_start_.load();
    if (since < 0) return std::nullopt;
    return since;
  }
  void set_unix_seconds(std::int64_t seconds) { unix_.store(seconds); }
  // A negative value: the start is not known.
  void set_since_start_ms(double ms) { since_start_.store(ms); }

 private:
  std::atomic<std::int64_t> unix_{0};
  std::atomic<double> since_start_{-1};
};

}  // namespace kimbet::platform
