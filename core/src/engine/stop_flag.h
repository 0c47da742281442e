#pragma once
// A flag that another thread raises to stop work (a search, an index thread). Raising and
// reading it needs no lock.

#include <atomic>
#include <memory>

namespace kimbet {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

}  // namespace kimbet
