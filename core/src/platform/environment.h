#pragma once
// The process environment, behind a seam: `SystemEnvironment` reads the real variables,
// `FakeEnvironment` answers what a test set.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kimbet::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; none when it is not set.
  virtual std::optional<std::string> get(std::string_view name) = 0;
};

class SystemEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override;
};

class FakeEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override {
    std::lock_guard guard(lock_);
    const auto found = values_.find(std::string(name));
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  // Sets a variable; none unsets it.
  void set(std::string name, std::optional<std::string> value) {
    std::lock_guard guard(lock_);
    if (value)
      values_[std::move(name)] = std::move(*value);
    else
      values_.erase(name);
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> values_;
};

}  // namespace kimbet::platform
