#pragma once
// platform::FakeChannel: a page's channel that keeps every message it takes, and that can
// be told to refuse from some message on, as a channel whose page went away.

#include <cstddef>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/channel.h"

namespace kimbet::platform {

class FakeChannel final : public Channel {
 public:
  // Takes `accepted` messages, then refuses every later one.
  explicit FakeChannel(std::size_t accepted = std::numeric_limits<std::size_t>::max())
      : accepted_(accepted) {}

  bool send(std::string message) override {
    std::lock_guard guard(lock_);
    ++offered_;
    if (messages_.size() >= accepted_) return false;
    messages_.push_back(std::move(message));
    return true;
  }

  std::vector<std::string> messages() const {
    std::lock_guard guard(lock_);
    return messages_;
  }
  // Messages offered, taken or not.
  std::size_t offered() const {
    std::lock_guard guard(lock_);
    return offered_;
  }

 private:
  mutable std::mutex lock_;
  const std::size_t accepted_;
  std::vector<std::string> messages_;
  std::size_t offered_ = 0;
};

}  // namespace kimbet::platform
