#pragma once
// commands::WindowQueue: the order in which a driver runs the requests of its windows. The
// requests of one window run one after another, in the order they came, while those of
// different windows run at the same time. No thread belongs to a window: a request starts
// on the pushing thread when its window runs nothing, and the settling of one starts the
// next of its window on the settling thread.
//
// The requests waiting behind a running one hold their parsed values, so what they hold is
// bounded per window: a request that would take its window's waiting requests past
// kMostWaitingBytes is handed back, neither started nor queued, for the caller to refuse.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kimbet::commands {

// What the requests waiting for one window may hold, 128 MiB: two requests as large as a
// request may be (kMaxRequestBytes of text, such as an edit inserting 60 MiB) wait their
// turn, while a script that writes faster than its window runs cannot make the driver hold
// its requests without bound.
inline constexpr std::size_t kMostWaitingBytes = std::size_t{128} << 20;

template <class Item>
class WindowQueue {
 public:
  // Runs `item` of the window `label` and calls `settled` once it has settled, from any
  // thread, before or after returning.
  using Start =
      std::function<void(const std::string& label, Item item, std::function<void()> settled)>;

  explicit WindowQueue(Start start) : start_(std::move(start)) {}
  WindowQueue(const WindowQueue&) = delete;
  WindowQueue& operator=(const WindowQueue&) = delete;

  // Starts `item` when the window `label` runs nothing, whatever it holds; else queues it
  // behind the window's other requests, holding `bytes` while it waits. Answers the item
  // back when the window's waiting requests would hold more than kMostWaitingBytes with it.
  std::optional<Item> push(const std::string& label, Item item, std::size_t bytes) {
    {
      std::lock_guard guard(lock_);
      auto [window, idle] = windows_.try_emplace(label);
      Window& queued = window->second;
      if (!idle && bytes > kMostWaitingBytes - queued.bytes) return item;
      queued.bytes += bytes;
      queued.waiting.push_back({std::move(item), bytes});
      if (!idle) return std::nullopt;
    }
    advance(label);
    return std::nullopt;
  }

  // Waits until no window runs a request.
  void wait_idle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return windows_.empty(); });
  }

 private:
  struct Waiting {
    Item item;
    std::size_t bytes;
  };
  struct Window {
    std::deque<Waiting> waiting;
    std::size_t bytes = 0;  // held by `waiting`
  };

  // Starts the window's requests in order until one is left running (its settling goes on
  // from there); with none left the window goes. Requests that settle before their start
  // returns (refusals) are looped over here, so a long run of them never deepens the stack.
  void advance(const std::string& label) {
    enum : int { kRunning, kSettled, kReturned };
    for (;;) {
      std::optional<Item> next;
      {
        std::lock_guard guard(lock_);
        auto window = windows_.find(label);
        std::deque<Waiting>& waiting = window->second.waiting;
        if (waiting.empty()) {
          windows_.erase(window);
          if (windows_.empty()) idle_.notify_all();
          return;
        }
        window->second.bytes -= waiting.front().bytes;
        next.emplace(std::move(waiting.front().item));
        waiting.pop_front();
      }
      auto state = std::make_shared<std::atomic<int>>(kRunning);
      start_(label, std::move(*next), [this, label, state] {
        if (state->exchange(kSettled) == kReturned) advance(label);
      });
      if (state->exchange(kReturned) == kRunning) return;
    }
  }

  Start start_;
  std::mutex lock_;
  std::condition_variable idle_;
  // The windows with a request running, each with its requests not yet started.
  std::map<std::string, Window> windows_;
};

}  // namespace kimbet::commands
