/*
 * Keeps a map of running watchers and changes it by difference: update drops the entries no longer
 * wanted and then starts those missing, while release drops a whole subtree.
 */
#include "engine/watches.h"

#include <system_error>

#include "filesystem/paths.h"
#include "support/utf8.h"

namespace kimbet::engine {

void Watches::update(const std::set<Key>& wanted,
                     const std::shared_ptr<watcher::SharedEvents>& events) {
  auto watchers = watchers_.lock();
  std::erase_if(*watchers, [&](const auto& entry) { return !wanted.contains(entry.first); });
  for (const Key& key : wanted) {
    if (watchers->contains(key)) continue;
    std::error_code failed;
    // A key skipped here gets no entry and no error event, so the next update that still wants it
    // tests the folder again.
    if (!std::filesystem::is_directory(key.first, failed)) continue;
    auto started = watcher::watch_mode(support::utf8::path_text(key.first), events, key.second);
    if (started) {
      watchers->emplace(key, std::move(started).value());
      continue;
    }
    // The queue's leaf lock is taken while the table lock is held, so nobody may take them the
    // other way round.
    std::lock_guard queue(events->lock);
    events->queue.push({}, started.error().display());
  }
}

void Watches::release(const std::filesystem::path& path) {
  auto watchers = watchers_.lock();
  std::erase_if(*watchers,
                [&](const auto& entry) { return filesystem::within(entry.first.first, path); });
}

std::vector<Watches::Key> Watches::watched() {
  std::vector<Key> keys;
  const auto watchers = watchers_.lock();
  for (const auto& entry : *watchers) keys.push_back(entry.first);
  return keys;
}

}  // namespace kimbet::engine
