#pragma once
// What the running application does when the desktop reports something: the application
// became ready, files were opened, a window took the focus, a window's close button was
// pressed or its page died, an exit was asked for, the loop ended. Together with the pages'
// own close_window calls these make up the quit: an exit is held back while web views
// exist, every page is told "kimbet:quit" and closes itself, and a window whose page can no
// longer answer is closed here instead, so that a quit always ends.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "main/app_handle.h"

namespace kimbet::main {

// The event a quit sends to every page, and the one a window's close button sends to its
// own page; the page answers both with close_window (quitting true for the first).
inline constexpr std::string_view kQuitEvent = "kimbet:quit";
inline constexpr std::string_view kCloseEvent = "kimbet:close";

// The file path of an opened URL: its path must begin with "/" and its host be absent or
// "localhost"; the path's segments are percent-decoded and the query and fragment dropped.
// None for any other URL.
std::optional<std::filesystem::path> opened_path(std::string_view url);

class RunEvents {
 public:
  RunEvents(AppHandle& app, OpenRequests open_requests);

  // The Engine, once the setup hook built it; before that, focus and exit do nothing.
  void attach(std::shared_ptr<Engine> engine);

  // The loop is ready: re-applies the saved window sessions; a failure is the line
  // "Session restore: {}" on standard error.
  void ready();
  // The desktop opened files or folders (in its order): their paths join the files to
  // open, a folder's ending in "/" so that the window makes it its workspace instead, and
  // the "main" window takes the focus, when it exists.
  void opened(const std::vector<std::string>& urls);
  // A window took the focus; overlays ("shot-...") never become the focused window.
  void focused(std::string_view label);
  // A window's close button: its page is asked, or when the page cannot answer the window
  // is closed here (quitting when a quit is under way).
  void close_requested(std::string_view label);
  // The page of the window `label` died or failed to load; during a quit its window is
  // closed here.
  void page_gone(std::string_view label);
  // An exit was asked for, with the code it carries. Every conversion job is cancelled.
  // Answers whether the exit may go ahead: a
  // relaunch (the restart code) and an application without web views go ahead; otherwise
  // the exit is held back, windows whose page cannot answer are closed, and the others are
  // sent "kimbet:quit".
  bool exit_requested(std::optional<int> code);
  // The loop ends: the workers of conversion jobs are waited for (a bounded time), every
  // open document has its history sealed, then the telemetry run record is closed.
  void exit();

  bool quitting() const { return quitting_; }

 private:
  void close_here(const std::string& label, bool quitting);

  AppHandle& app_;
  OpenRequests open_requests_;
  std::shared_ptr<Engine> engine_;
  bool quitting_ = false;
};

}  // namespace kimbet::main
