#pragma once
// platform::Channel to one page: each message becomes a call of the page's channel hook
// (`window.__KIMBET__.channel(id, text)`, see label_script), run on the main thread in
// the order the messages were sent. The channel belongs to the page that was loaded when
// it was made: once that page is replaced, its web process ends or its window closes,
// every send is false and nothing reaches the page that took its place.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "main/main_thread.h"
#include "platform/channel.h"

namespace kimbet::desktop {

class WebViews;

// Whether one loaded page still takes messages; set false on the main thread, read anywhere.
using PageLife = std::shared_ptr<std::atomic<bool>>;

class PageChannel final : public platform::Channel {
 public:
  PageChannel(main::MainThread& main, std::weak_ptr<WebViews> views, std::string label,
              std::uint64_t id, PageLife life);
  // Any thread; true when the message was handed on to the page's window.
  bool send(std::string message) override;

 private:
  main::MainThread& main_;
  std::weak_ptr<WebViews> views_;
  std::string label_;
  std::uint64_t id_;
  PageLife life_;
};

// The script that hands `message` to the page's channel `id`.
std::string channel_script(std::uint64_t id, const std::string& message);

}  // namespace kimbet::desktop
