#pragma once
// main::MainThread: the one thread that owns the windows. Work for it is posted from any
// thread and runs there in posting order.

#include <functional>

#include "error/result.h"

namespace kimbet::main {

class MainThread {
 public:
  virtual ~MainThread() = default;

  // Whether the calling thread is the main thread.
  virtual bool current() const = 0;
  // Queues `work` to run on the main thread; returns at once.
  virtual void post(std::function<void()> work) = 0;

  // Runs `work` on the main thread and waits for it to end. Refused with Io on the main
  // thread itself, where the work could never start while the caller waits; the caller
  // then runs it directly.
  Status post_and_wait(std::function<void()> work);
};

}  // namespace kimbet::main
