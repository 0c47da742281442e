#pragma once
// Settles one asynchronous command exactly once: through `finish`, or, when the job that
// holds it is dropped without running (the pool went away, or no thread could start),
// from its destructor with Io "request task was cancelled".

#include <functional>
#include <utility>

#include "commands/request_task.h"

namespace kimbet::commands {

class Settlement {
 public:
  explicit Settlement(std::function<void(Settled)> settle) : settle_(std::move(settle)) {}
  Settlement(Settlement&& other) noexcept : settle_(std::exchange(other.settle_, nullptr)) {}
  Settlement& operator=(Settlement&&) = delete;
  ~Settlement() {
    if (settle_) finish(Settled{false, error::Error::io("request task was cancelled").to_value()});
  }

  void finish(Settled settled) { std::exchange(settle_, nullptr)(std::move(settled)); }

 private:
  std::function<void(Settled)> settle_;
};

}  // namespace kimbet::commands
