#pragma once
// engine::Watches: the running folder watchers, one per (folder, recursive) pair, behind a
// lock of the table rank (support/ranked_mutex.h) under which only the change queue's leaf
// lock is taken. The same folder may be watched twice, recursively as a workspace and
// flat as an open document's folder.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "support/ranked_mutex.h"
#include "watcher/events.h"
#include "watcher/watch.h"

namespace kimbet::engine {

class Watches {
 public:
  using Key = std::pair<std::filesystem::path, bool>;  // folder, recursive

  // Makes the running watchers those of `wanted`: stops the others and starts the missing
  // ones whose folder is a folder now, feeding `events`; an unchanged pair keeps its
  // watcher. A watcher that cannot start (its folder cannot be watched) is one error event
  // (its text) and is tried again at the next update. One that starts leaving out folders
  // below it that cannot be watched is kept: their one error event came with its start, and
  // later updates neither retry them nor tell them again.
  void update(const std::set<Key>& wanted, const std::shared_ptr<watcher::SharedEvents>& events);

  // Stops every watcher whose folder is `path` or lies under it (compared component by
  // component); those of folders that hold it go on.
  void release(const std::filesystem::path& path);

  // The pairs watched now, in order.
  std::vector<Key> watched();

 private:
  support::Locked<std::map<Key, std::unique_ptr<watcher::Watcher>>, support::Rank::kTable>
      watchers_;
};

}  // namespace kimbet::engine
