#pragma once
// Stand-ins for the service's timers, clock and network, so that a test walks the loop step
// by step without waiting: the sleeper holds every wait until the test lets it end, and the
// transport records every post and answers as it is told.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "telemetry/service.h"

namespace kimbet::telemetry::testing {

// Long enough for any step of a loop on a loaded machine; only a hang ever reaches it.
inline constexpr std::chrono::seconds kPatience{30};

class Sleeper {
 public:
  // The wait the service asks for: held until `release` or until the loop is stopped.
  void sleep(std::chrono::milliseconds duration, std::stop_token stop) {
    std::unique_lock guard(lock_);
    asked_.push_back(duration);
    changed_.notify_all();
    changed_.wait(guard, stop, [this] { return released_ > 0; });
    if (released_ > 0) --released_;
  }
  // Waits until `count` waits were asked for in all; false when that never happens.
  bool wait_asked(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kPatience, [&] { return asked_.size() >= count; });
  }
  // Lets one held (or the next) wait end.
  void release() {
    std::lock_guard guard(lock_);
    ++released_;
    changed_.notify_all();
  }
  std::vector<std::chrono::milliseconds> asked() {
    std::lock_guard guard(lock_);
    return asked_;
  }

 private:
  std::mutex lock_;
  std::condition_variable_any changed_;
  std::vector<std::chrono::milliseconds> asked_;
  int released_ = 0;
};

class Recorder final : public Transport {
 public:
  std::optional<std::string> post(const std::string& endpoint, std::string_view body) override {
    std::lock_guard guard(lock_);
    endpoints_.push_back(endpoint);
    bodies_.emplace_back(body);
    changed_.notify_all();
    if (failures_ > 0) {
      --failures_;
      return "status 500";
    }
    return std::nullopt;
  }
  // The next `count` posts fail.
  void fail_next(int count) {
    std::lock_guard guard(lock_);
    failures_ = count;
  }
  // Waits until `count` posts arrived in all; false when they never do.
  bool wait_posts(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kPatience, [&] { return bodies_.size() >= count; });
  }
  std::vector<std::string> bodies() {
    std::lock_guard guard(lock_);
    return bodies_;
  }
  std::vector<nlohmann::json> packets() {
    std::vector<nlohmann::json> packets;
    for (const auto& body : bodies()) packets.push_back(nlohmann::json::parse(body));
    return packets;
  }
  std::vector<std::string> endpoints() {
    std::lock_guard guard(lock_);
    return endpoints_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> endpoints_;
  std::vector<std::string> bodies_;
  int failures_ = 0;
};

inline Environment environment() {
  return Environment{
      .version = "1.2.0", .os = "linux", .osv = "12", .arch = "x86_64", .lang = "de", .dev = false};
}

}  // namespace kimbet::telemetry::testing
