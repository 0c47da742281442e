/*
 * Maps search ids to shared stop flags, so that cancel can reach a running search through the same
 * flag that start answered.
 */
#include "engine/searches.h"

#include <atomic>
#include <memory>

namespace kimbet::engine {

StopFlag Searches::start(std::string_view id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  flags_.with([&](auto& flags) { flags.insert_or_assign(std::string(id), flag); });
  return flag;
}

void Searches::cancel(std::string_view id) {
  auto flags = flags_.lock();
  if (const auto found = flags->find(id); found != flags->end())
    found->second->store(true, std::memory_order_relaxed);
}

bool Searches::has(std::string_view id) {
  auto flags = flags_.lock();
  return flags->find(id) != flags->end();
}

void Searches::finish(std::string_view id, const StopFlag& flag) {
  auto flags = flags_.lock();
  // Shared pointers compare by address, so the finish of a search whose id was started again finds
  // another flag and leaves it.
  if (const auto found = flags->find(id); found != flags->end() && found->second == flag)
    flags->erase(found);
}

}  // namespace kimbet::engine
