/*
 * Turns inotify events on watched folders into notifications for the shared queue. watch_mode
 * opens the inotify descriptor and an eventfd, lets add_tree install the watches and then starts
 * the thread that runs deliver. deliver reads raw events in blocks, handle finds the path of each
 * through the descriptor table, and forward_event queues the outcome. The delivery thread and
 * callers of release share that table, so each access takes table_lock_.
 */
#include "watcher/watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "filesystem/paths.h"

namespace kimbet::watcher {
namespace {

// Changes only: opening, reading and closing unchanged files are never subscribed to.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_DONT_FOLLOW | IN_EXCL_UNLINK;
constexpr std::size_t kReadBuffer = 64 * 1024;

std::string errno_text(int value) {
  if (value == ENOSPC)
    return "The limit of watched folders was reached (fs.inotify.max_user_watches)";
  return std::error_code(value, std::generic_category()).message();
}

// The first matching test wins, and flags such as IN_ISDIR don't disturb it: IN_CREATE | IN_ISDIR
// gives Create.
Notification::Kind kind_of(std::uint32_t mask) {
  if (mask & (IN_ACCESS | IN_OPEN | IN_CLOSE_NOWRITE)) return Notification::Kind::Access;
  if (mask & IN_CREATE) return Notification::Kind::Create;
  if (mask & (IN_DELETE | IN_DELETE_SELF)) return Notification::Kind::Remove;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return Notification::Kind::Rename;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) return Notification::Kind::Modify;
  return Notification::Kind::Other;
}

// True when `path` is surely absent; a path that cannot be looked at (a link loop, a name
// too long) is not, so that its failure is reported instead of passed over.
bool vanished(const std::filesystem::path& path) {
  // exists leaves `failure` clear for a missing path and sets it when the lookup itself fails,
  // which tells the two apart.
  std::error_code failure;
  return !std::filesystem::exists(path, failure) && !failure;
}

bool same(const std::variant<Notification, WatchError>& a, const Notification& b) {
  const auto* n = std::get_if<Notification>(&a);
  return n && n->kind == b.kind && n->paths == b.paths;
}

}  // namespace

// Keeps the first failure in full and only counts the rest; an empty `first` means nothing was
// left out. Three failures end the text with " (and 2 more folders)".
struct Watcher::Skipped {
  std::filesystem::path first;
  std::string reason;  // why `first` could not be watched
  std::size_t more = 0;

  void add(const std::filesystem::path& folder, std::string why) {
    if (first.empty()) {
      first = folder;
      reason = std::move(why);
    } else {
      ++more;
    }
  }

  // None when nothing was left out.
  std::optional<WatchError> error() const {
    if (first.empty()) return std::nullopt;
    std::string text = "Could not watch " + first.string() + ": " + reason;
    if (more > 0)
      text += " (and " + std::to_string(more) + (more == 1 ? " more folder)" : " more folders)");
    return WatchError{std::move(text)};
  }
};

Watcher::Watcher(int inotify, int stop, std::shared_ptr<SharedEvents> events, bool recursive)
    : inotify_(inotify), stop_(stop), events_(std::move(events)), recursive_(recursive) {}

Watcher::~Watcher() {
  const std::uint64_t one = 1;
  // The thread is not joinable when watch_mode gave up before starting it. Otherwise the write
  // makes the eventfd readable, which wakes poll, and the join must come before the descriptors
  // are closed because the thread still uses them.
  if (thread_.joinable()) {
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
  }
  ::close(inotify_);
  ::close(stop_);
}

Status Watcher::add_tree(const std::filesystem::path& folder, bool announce, Skipped& skipped,
                         bool root) {
  // The watched path itself may be a link; folders found below it are not followed.
  const int wd =
      ::inotify_add_watch(inotify_, folder.c_str(), root ? kMask & ~IN_DONT_FOLLOW : kMask);
  if (wd < 0) return error::Error::io(errno_text(errno));
  {
    // Held for the insertion alone: the recursion below takes this non-recursive mutex again.
    // inotify returns the same descriptor for a folder already watched, so a folder moved within
    // the tree gets its new path here.
    const std::lock_guard hold(table_lock_);
    watched_[wd] = folder;
  }
  if (!recursive_) return {};
  // Listing starts after the watch is in place, so an entry made in between is seen by the
  // listing, the watch or both, but not missed by both.
  std::error_code failure;
  for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    // What appeared before the watch on a new folder took hold is reported here.
    if (announce) forward_event(*events_, Notification{Notification::Kind::Create, {it->path()}});
    std::error_code type_failure;
    // is_directory follows links, hence the second test, which keeps linked folders out.
    if (!it->is_directory(type_failure) || it->is_symlink(type_failure)) continue;
    // One folder that cannot be watched (not readable, too deep) must not stop the others.
    if (auto added = add_tree(it->path(), announce, skipped); !added && !vanished(it->path()))
      skipped.add(it->path(), added.error().display());
  }
  return {};
}

void Watcher::handle(const ::inotify_event& raw,
                     std::vector<std::variant<Notification, WatchError>>& out) {
  // An overflow event carries no valid watch descriptor, so it must be handled before the table
  // lookup.
  if (raw.mask & IN_Q_OVERFLOW) {
    out.emplace_back(WatchError{"File watching fell behind; some changes were not reported"});
    return;
  }
  std::filesystem::path folder;
  {
    const std::lock_guard hold(table_lock_);
    const auto found = watched_.find(raw.wd);
    if (found == watched_.end()) return;  // released, or gone
    // The kernel has already dropped this watch; only the table entry is left to remove.
    if (raw.mask & IN_IGNORED) {
      watched_.erase(found);
      return;
    }
    // Copied so that the lock is free again before add_tree takes it.
    folder = found->second;
  }
  // A name is present for an entry inside the folder; without one the event concerns the watched
  // folder itself.
  const std::filesystem::path path = raw.len > 0 ? folder / raw.name : folder;
  Notification notification{kind_of(raw.mask), {path}};
  // Only the previous item of the batch is compared: IN_MODIFY followed by IN_CLOSE_WRITE on one
  // file gives Modify twice and is kept once.
  if (out.empty() || !same(out.back(), notification)) out.emplace_back(std::move(notification));
  // inotify does not watch subfolders by itself, so a folder created or moved in needs its own
  // watches.
  if (recursive_ && (raw.mask & IN_ISDIR) && (raw.mask & (IN_CREATE | IN_MOVED_TO))) {
    Skipped skipped;
    if (auto added = add_tree(path, true, skipped); !added && !vanished(path))
      skipped.add(path, added.error().display());
    if (auto error = skipped.error()) out.emplace_back(std::move(*error));
  }
}

void Watcher::deliver() {
  alignas(struct inotify_event) char buffer[kReadBuffer];
  pollfd waits[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      forward_event(*events_, WatchError{"File watching stopped: " + errno_text(errno)});
      return;
    }
    // Checked before reading, so a stop wins over events still waiting.
    if (waits[1].revents) return;
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so a read that finds nothing returns to poll, where a stop
    // can be noticed.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      forward_event(*events_, WatchError{"File watching stopped: " + errno_text(errno)});
      return;
    }
    std::vector<std::variant<Notification, WatchError>> batch;
    for (ssize_t at = 0; at < got;) {
      const auto* raw = reinterpret_cast<const struct inotify_event*>(buffer + at);
      handle(*raw, batch);
      // Records vary in length: `len` counts the name with its padding, so a 16-byte header with a
      // `len` of 16 moves on by 32.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + raw->len);
    }
    for (const auto& delivery : batch) forward_event(*events_, delivery);
  }
}

Result<std::unique_ptr<Watcher>> watch_mode(std::string_view path,
                                            std::shared_ptr<SharedEvents> events, bool recursive) {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) return error::Error::io(errno_text(errno));
  const int stop = ::eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    // Saved first because close may change errno.
    const int failure = errno;
    ::close(inotify);
    return error::Error::io(errno_text(failure));
  }
  // From here the watcher owns both descriptors, and its destructor closes them on the failure
  // returns below.
  std::unique_ptr<Watcher> watcher(new Watcher(inotify, stop, std::move(events), recursive));
  Watcher::Skipped skipped;
  KIMBET_TRY(watcher->add_tree(std::filesystem::path(path), false, skipped, true));
  try {
    // The raw pointer stays good when the unique_ptr is moved to the caller, and the destructor
    // joins the thread before the object goes. Changes made since the watches were set wait in the
    // inotify queue until this thread reads them.
    watcher->thread_ = std::thread([raw = watcher.get()] { raw->deliver(); });
  } catch (const std::system_error& failure) {
    return error::Error::io(errno_text(failure.code().value()));
  }
  // Told once, by the start that left them out.
  if (auto error = skipped.error()) forward_event(*watcher->events_, *error);
  return watcher;
}

void release(Watcher& watcher, std::string_view path) {
  const std::filesystem::path root(path);
  // Erasing under the lock makes handle ignore events, the closing IN_IGNORED among them, that it
  // looks up afterwards for these descriptors.
  const std::lock_guard hold(watcher.table_lock_);
  for (auto it = watcher.watched_.begin(); it != watcher.watched_.end();) {
    if (filesystem::within(it->second, root)) {
      ::inotify_rm_watch(watcher.inotify_, it->first);
      it = watcher.watched_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kimbet::watcher
