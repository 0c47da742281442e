#pragma once
// main::AppHandle: the running application as the shell's logic sees it: its windows, the
// pages inside them, the events it sends them, the one exit it may hold back and where
// its data lives. The desktop module implements it over its toolkit; tests use a
// fake. Every call is made on the main thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/channel.h"
#include "platform/window_host.h"

namespace kimbet::main {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual platform::WindowHost& windows() = 0;
  // Sends the event with its payload to every page, or to the page of the window `label`
  // only; a page that is gone or not loaded yet misses it.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  virtual void emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) = 0;
  // The message channel `id` that the page of the window `label` made: its messages reach
  // that page in the order sent, from any thread, until the page is replaced or its window
  // closes; a channel of a window that does not exist takes none.
  virtual std::shared_ptr<platform::Channel> channel(std::string_view label, std::uint64_t id) = 0;
  // The windows whose content is a web view, overlays included.
  virtual std::size_t web_view_count() = 0;
  // Whether the page of the window `label` can still answer: its web process runs and its
  // page loaded. False for a window that does not exist.
  virtual bool page_alive(std::string_view label) = 0;
  // Keeps the exit under way from happening; a later exit request asks again.
  virtual void hold_exit() = 0;
  // Once the main loop has ended, runs the work that still waits for it, without waiting
  // for more: the quit's last step has printing to end there.
  virtual void run_pending() {}
  // The user's data folder of the desktop (the XDG data home), or none when the desktop
  // cannot tell.
  virtual std::optional<std::filesystem::path> user_data_folder() = 0;
};

}  // namespace kimbet::main
