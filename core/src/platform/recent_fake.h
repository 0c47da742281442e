#pragma once
// platform::recent::FakeList: the system list as a desktop keeps it (newest on top, each
// path once), in memory, for tests to read back.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recent.h"

namespace kimbet::platform::recent {

class FakeList final : public List {
 public:
  void note(std::string_view path) override {
    std::lock_guard guard(lock_);
    std::erase(items_, std::string(path));
    items_.insert(items_.begin(), std::string(path));
  }
  void clear() override {
    std::lock_guard guard(lock_);
    items_.clear();
    ++clears_;
  }

  // The listed paths, newest first.
  std::vector<std::string> items() const {
    std::lock_guard guard(lock_);
    return items_;
  }
  // How many times the list was cleared.
  int clears() const {
    std::lock_guard guard(lock_);
    return clears_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> items_;
  int clears_ = 0;
};

}  // namespace kimbet::platform::recent
