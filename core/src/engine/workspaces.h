#pragma once
// engine::Workspaces: the workspace folder of each window, the stop flag of each window's
// index thread, and the change queue that the folder watchers and the index threads feed.
// The folders and the flags are behind locks of one rank, never held together (nor with
// the documents map); the queue's is a leaf (support/ranked_mutex.h).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stop_flag.h"
#include "support/ranked_mutex.h"
#include "watcher/events.h"

namespace kimbet::engine {

class Workspaces {
 public:
  // The change queue, shared with every watcher and index thread.
  const std::shared_ptr<watcher::SharedEvents>& events() const { return events_; }

  // The window's workspace folder; none when it has no workspace.
  std::optional<std::filesystem::path> folder(std::string_view window);

  // The workspace folders of all windows, in window order (one folder may come twice).
  std::vector<std::filesystem::path> folders();

  // Makes `folder` the window's workspace, replacing an earlier one.
  void set_folder(std::string_view window, std::filesystem::path folder);

  // Raises the stop flag of the window's index thread, if it has one, and answers the new,
  // lowered flag now entered for it.
  StopFlag restart_indexing(std::string_view window);

  // Forgets the window's workspace and raises its index thread's flag, each under its own
  // lock in turn.
  void close(std::string_view window);

 private:
  // window label -> folder
  support::Locked<std::map<std::string, std::filesystem::path, std::less<>>, support::Rank::kTable>
      folders_;
  // window label -> the stop flag of its index thread
  support::Locked<std::map<std::string, StopFlag, std::less<>>, support::Rank::kTable> indexers_;
  std::shared_ptr<watcher::SharedEvents> events_ = std::make_shared<watcher::SharedEvents>();
};

}  // namespace kimbet::engine
