#pragma once
// Folder watching over inotify: one watcher per watched path, with its own delivery
// thread that hands every notification at once to forward_event.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "error/result.h"
#include "watcher/events.h"

struct inotify_event;

namespace kimbet::watcher {

// A running watcher. Dropping it stops its stream and joins its thread; no event reaches
// the queue after that.
class Watcher {
 public:
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  friend Result<std::unique_ptr<Watcher>> watch_mode(std::string_view,
                                                     std::shared_ptr<SharedEvents>, bool);
  friend void release(Watcher&, std::string_view);

  struct Skipped;  // the folders of a tree that could not be watched, told as one error

  Watcher(int inotify, int stop, std::shared_ptr<SharedEvents> events, bool recursive);
  // Watches `folder` (and, when recursive, every folder below it, links not followed);
  // `announce` reports what is already inside as created. A folder below it that cannot be
  // watched is left out, with all it holds, and noted in `skipped`; one that vanished
  // meanwhile is passed over. Fails only when `folder` itself cannot be watched.
  Status add_tree(const std::filesystem::path& folder, bool announce, Skipped& skipped,
                  bool root = false);
  void deliver();
  void handle(const ::inotify_event& raw, std::vector<std::variant<Notification, WatchError>>& out);

  int inotify_;
  int stop_;  // an eventfd that ends the delivery thread
  std::shared_ptr<SharedEvents> events_;
  bool recursive_;
  std::mutex table_lock_;                         // guards watched_
  std::map<int, std::filesystem::path> watched_;  // watch descriptor -> folder
  std::thread thread_;
};

// Starts watching `path` (recursive: everything below it, following folders made later;
// otherwise its direct entries only), delivering into `events`. Fails with Io carrying
// the system's text when `path` itself cannot be watched (missing, the watch limit
// reached) or when no thread can start. Folders below `path` that cannot be watched (not
// readable, a path too long, past the watch limit) are left out with all they hold and the
// rest is watched: the start reports them as one error event, "Could not watch <the
// first>: <why>", ending " (and <n> more folders)" when there were more. A folder that
// appears later and cannot be watched (a link loop on its way, a path too long), or holds
// such folders, is reported the same way, one event for each folder that appears; watching
// goes on.
Result<std::unique_ptr<Watcher>> watch_mode(std::string_view path,
                                            std::shared_ptr<SharedEvents> events, bool recursive);

// Stops watching `path` and everything below it; the watcher lives on, watching nothing
// there. Never fails.
void release(Watcher& watcher, std::string_view path);

}  // namespace kimbet::watcher
