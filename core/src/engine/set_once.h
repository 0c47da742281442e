#pragma once
// engine::SetOnce: a shared value put in once, then read from any thread without a lock.

#include <atomic>
#include <memory>

namespace kimbet::engine {

template <class T>
class SetOnce {
 public:
  // Puts `value` in when the slot is empty; false, and nothing changes, when it was filled.
  bool set(std::shared_ptr<T> value) {
    std::shared_ptr<T> empty;
    return slot_.compare_exchange_strong(empty, std::move(value));
  }
  // The value, or none before set.
  std::shared_ptr<T> get() const { return slot_.load(); }

 private:
  std::atomic<std::shared_ptr<T>> slot_;
};

}  // namespace kimbet::engine
