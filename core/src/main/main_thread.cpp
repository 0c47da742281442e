/*
 * Makes posted work blocking: the closure fulfils a promise after the work, and the caller waits
 * on its future.
 */
#include "main/main_thread.h"

#include <future>

namespace kimbet::main {

Status MainThread::post_and_wait(std::function<void()> work) {
  if (current()) return error::Error::io("waiting for the main thread on the main thread");
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  // Capturing by reference holds because this frame stays until set_value has been called.
  post([&] {
    work();
    done.set_value();
  });
  ended.wait();
  return {};
}

}  // namespace kimbet::main
