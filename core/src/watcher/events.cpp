/*
 * Numbers what the watchers deliver and keeps it in a bounded queue that readers copy from by
 * sequence number.
 */
#include "watcher/events.h"

#include "support/utf8.h"

namespace kimbet::watcher {

// Numbers keep rising when old events are dropped: the 257th push removes event 1 and leaves 2 to
// 257, so a reader still at 0 gets no event 1.
void Events::push(std::vector<std::string> paths, std::optional<std::string> error) {
  events.push_back({++last, std::move(paths), std::move(error)});
  while (events.size() > kCapacity) events.pop_front();
}

std::vector<ChangeEvent> Events::after(std::uint64_t sequence) const {
  std::vector<ChangeEvent> out;
  for (const auto& event : events)
    if (event.sequence > sequence) out.push_back(event);
  return out;
}

void forward_event(SharedEvents& events, const std::variant<Notification, WatchError>& delivery) {
  if (const auto* failure = std::get_if<WatchError>(&delivery)) {
    const std::lock_guard hold(events.lock);
    events.queue.push({}, failure->text);
    return;
  }
  const auto& notification = std::get<Notification>(delivery);
  if (notification.kind == Notification::Kind::Access) return;
  // The paths are turned into text before the lock is taken, which keeps the time it is held
  // short.
  std::vector<std::string> paths;
  paths.reserve(notification.paths.size());
  for (const auto& path : notification.paths) paths.push_back(support::utf8::path_text(path));
  const std::lock_guard hold(events.lock);
  events.queue.push(std::move(paths), std::nullopt);
}

}  // namespace kimbet::watcher
