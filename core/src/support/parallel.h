#pragma once
// Work split into numbered parts, run on the calling thread and up to as many more as the
// machine runs at once.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kimbet::support {

// Calls `work(i)` once for every i in [0, parts), each part on whichever thread is free
// first; returns when all are done.
template <class Work>
void for_each_part(std::size_t parts, Work work) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < parts; i = next++) work(i);
  };
  const std::size_t machine = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(parts, machine) - std::min<std::size_t>(parts, 1);
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(run);
  run();
}

}  // namespace kimbet::support
