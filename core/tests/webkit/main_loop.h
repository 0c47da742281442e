#pragma once
// The calling thread plays the desktop's main thread: it runs GLib's default main context
// while a worker thread calls the blocking operation, as the desktop's main thread runs
// while a conversion job's thread waits for a print job. Shared by the bridge's suites and
// its benchmark.

#include <functional>
#include <optional>
#include <utility>

namespace kimbet::tests {

// Runs the main loop until `work`, on a thread of its own, has returned.
void run_main_loop_during(const std::function<void()>& work);

// The same, answering the value of `work`.
template <class Work>
auto while_the_main_loop_runs(Work work) -> decltype(work()) {
  std::optional<decltype(work())> answer;
  run_main_loop_during([&] { answer.emplace(work()); });
  return std::move(*answer);
}

// Runs the main loop until `done` is true, looking again after every event.
void run_main_loop_until(const std::function<bool()>& done);

}  // namespace kimbet::tests
