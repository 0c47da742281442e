#pragma once
// The change queue: what the folder watchers, the index threads and the watch refresh
// tell the front end, which polls it with the last sequence number it has seen.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/ranked_mutex.h"

namespace kimbet::watcher {

struct ChangeEvent {
  std::uint64_t sequence = 0;        // the first event is 1
  std::vector<std::string> paths;    // as text, invalid UTF-8 replaced by U+FFFD
  std::optional<std::string> error;  // a watcher or indexing failure; none for a change
  friend bool operator==(const ChangeEvent&, const ChangeEvent&) = default;
};

// The newest kCapacity events, oldest first. Not locked itself: every caller holds the
// lock of the SharedEvents it lives in.
struct Events {
  static constexpr std::size_t kCapacity = 256;

  std::deque<ChangeEvent> events;
  std::uint64_t last = 0;  // the last sequence number handed out

  // Appends an event under the next sequence number, dropping the oldest beyond kCapacity.
  void push(std::vector<std::string> paths, std::optional<std::string> error);
  // Copies of the events with a sequence number greater than `sequence`, oldest first.
  std::vector<ChangeEvent> after(std::uint64_t sequence) const;
};

// The one queue of the process behind its lock (a leaf: nothing else is taken while it is
// held), shared by the engine and every watcher's handler.
struct SharedEvents {
  support::RankedMutex lock{support::Rank::kLeaf};
  Events queue;
};

// One notification of the file system.
struct Notification {
  enum class Kind { Access, Create, Modify, Remove, Rename, Other };
  Kind kind = Kind::Other;
  std::vector<std::filesystem::path> paths;
};

// A failure of the notification service itself (an overflow, the watch limit).
struct WatchError {
  std::string text;
};

// The handler of every watcher, on its delivery thread: drops access notifications and
// appends every other notification (its paths as text) or error (its text) to the queue.
void forward_event(SharedEvents& events, const std::variant<Notification, WatchError>& delivery);

}  // namespace kimbet::watcher
