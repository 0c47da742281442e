#pragma once
// screenshot::Shots: the screenshot service's state for the life of the process, one in
// the Engine. It holds the host that does the desktop work, the capture on screen, the
// counter that numbers captures, what waits for document windows and the shortcut's state.
// The requests that run a capture are screenshot_requests/'s.
//
// Locks: the host lock is held only to copy the host's handle, and every host call runs
// through such a copy with no lock of the service held, except that the shortcut lock is
// held around registering and unregistering. The capture lock is held for short steps and
// may be held while the coordinator's lock is taken, never the other way round; the delivery
// lock is taken alone. Their ranks are in support/ranked_mutex.h.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.h"
#include "screenshot/capture.h"
#include "screenshot/host.h"
#include "screenshot/memory.h"
#include "support/ranked_mutex.h"

namespace kimbet::screenshot {

// The capture shortcut: the last text set, and whether the host accepted it.
struct Shortcut {
  std::optional<std::string> accelerator;
  bool registered = false;
};

// The pictures waiting for all windows hold at most 64 MiB of PNG together: what one
// finished capture may hold at its largest, as base64, so that a window that does not take
// its pictures cannot pile them up.
inline constexpr std::size_t kMostWaitingPictures = std::size_t{64} << 20;

class Shots {
 public:
  // No capture, the counter at 0, nothing waiting, no shortcut, and an in-process host
  // with its default settings.
  Shots();
  Shots(const Shots&) = delete;
  Shots& operator=(const Shots&) = delete;

  // The in-process host made at construction, whichever host is installed now.
  const std::shared_ptr<memory::Memory>& memory() const { return memory_; }

  // Installs `host`; calls under way keep the host they started with.
  void set_host(std::shared_ptr<Host> host);
  // The host installed now.
  std::shared_ptr<Host> host() const;

  // The PNG of the frame named "{generation}-{monitor}" (each side one or more decimal
  // digits after at most one "+") while that capture is on screen and has that monitor;
  // none for any other name.
  std::optional<std::string> frame(std::string_view name);

  // Takes the capture on screen away, then has the host hide the overlays (also when no
  // capture was on screen).
  void close(bool return_focus);

  // The next capture number, 1 for the first.
  std::uint64_t next_generation() { return generation_.fetch_add(1) + 1; }

  // Queues a delivery for a window, after those already waiting. Fails with "backend.limit"
  // (label subject "backend.imageData", value limit "{} MiB" of the waiting limit) for a
  // picture that would take the pictures waiting for all windows past that limit, queuing
  // nothing; a failure always queues.
  Status queue(std::string window, Delivery delivery);
  // Takes out every delivery for exactly this window label, in queue order; the others
  // stay in theirs.
  std::vector<Delivery> take(std::string_view window);

  // The most bytes of PNG that pictures may hold while they wait for their windows, at first
  // kMostWaitingPictures; tests make it small.
  void set_waiting_limit(std::size_t bytes);

  // The capture on screen, at most one.
  support::Locked<std::optional<Capture>, support::Rank::kCapture> capture;
  support::Locked<Shortcut, support::Rank::kShortcut> shortcut;

 private:
  const std::shared_ptr<memory::Memory> memory_;
  mutable std::shared_mutex host_lock_;  // taken alone, to copy or replace host_
  std::shared_ptr<Host> host_;
  std::atomic<std::uint64_t> generation_ = 0;
  struct Waiting {
    std::vector<std::pair<std::string, Delivery>> queue;
    std::size_t picture_bytes = 0;  // of the pictures in the queue
    std::size_t limit = kMostWaitingPictures;
  };
  support::Locked<Waiting, support::Rank::kLeaf> deliveries_;
};

}  // namespace kimbet::screenshot
