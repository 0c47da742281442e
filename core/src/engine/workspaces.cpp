/*
 * Holds the per-window folders and index stop flags in two separately locked maps. An index thread
 * shares its flag with the map, so raising the flag on a restart or close reaches the thread
 * without waiting for it to end.
 */
#include "engine/workspaces.h"

#include <atomic>

namespace kimbet::engine {
namespace {

// Removes the window's flag, if any, and raises it: its index thread stops at its next check.
void raise(std::map<std::string, StopFlag, std::less<>>& indexers, std::string_view window) {
  const auto found = indexers.find(window);
  if (found == indexers.end()) return;
  found->second->store(true, std::memory_order_relaxed);
  indexers.erase(found);
}

}  // namespace

std::optional<std::filesystem::path> Workspaces::folder(std::string_view window) {
  auto folders = folders_.lock();
  const auto found = folders->find(window);
  if (found == folders->end()) return std::nullopt;
  return found->second;
}

std::vector<std::filesystem::path> Workspaces::folders() {
  std::vector<std::filesystem::path> all;
  const auto folders = folders_.lock();
  for (const auto& [window, folder] : *folders) all.push_back(folder);
  return all;
}

void Workspaces::set_folder(std::string_view window, std::filesystem::path folder) {
  folders_.with(
      [&](auto& folders) { folders.insert_or_assign(std::string(window), std::move(folder)); });
}

StopFlag Workspaces::restart_indexing(std::string_view window) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto indexers = indexers_.lock();
  // Raising also erases the old entry, which the emplace below needs: emplace leaves an existing
  // key alone, and the new flag would then be answered but not registered.
  raise(*indexers, window);
  indexers->emplace(std::string(window), flag);
  return flag;
}

void Workspaces::close(std::string_view window) {
  {
    // The inner block releases the folders lock before the indexers lock, of the same rank, is
    // taken.
    auto folders = folders_.lock();
    if (const auto found = folders->find(window); found != folders->end()) folders->erase(found);
  }
  indexers_.with([&](auto& indexers) { raise(indexers, window); });
}

}  // namespace kimbet::engine
