#pragma once
// The windows on screen as the window manager stacks them, the pointer, and the window in
// front: remembered before the overlays take the screen, given back after.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/x11/connection.h"

namespace kimbet::platform::x11 {

// One top-level window, its bounds in root-window pixels.
struct WindowInfo {
  std::string title;  // _NET_WM_NAME, else WM_NAME; valid UTF-8, empty when there is none
  std::string app;    // the class part of WM_CLASS ("Firefox"); valid UTF-8
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  std::int32_t number = 0;  // the X window id, as the window's number
  std::int32_t pid = 0;     // _NET_WM_PID; 0 when the window does not say
  bool operator==(const WindowInfo&) const = default;
};

inline constexpr std::size_t kMaxWindows = 512;

// The viewable client windows, front to back, at most kMaxWindows (the front-most): the
// window manager's _NET_CLIENT_LIST_STACKING read from its end, or without a window manager
// the root's children in the server's stacking order. Windows without area, unmapped ones
// (minimised, on another workspace) and ones that vanish while being read are left out.
// Never fails: without a list the answer is empty.
std::vector<WindowInfo> window_list(const Connection& connection);

struct Point {
  double x = 0;
  double y = 0;
};

// The pointer's position in root-window pixels; (0, 0) when the server does not say.
Point pointer(const Connection& connection);

// The window in front (_NET_ACTIVE_WINDOW), remembered so that the focus can go back to it.
// One per process; any thread may call it.
class FrontWindow {
 public:
  // Remembers the active window in place of any earlier one; remembers none when there is
  // none or it belongs to the process `own` (this application is in front).
  void remember(const Connection& connection, pid_t own);
  // Activates the remembered window, if any, and forgets it: through the window manager
  // (_NET_ACTIVE_WINDOW), or without one by raising and focusing it.
  void give_back(const Connection& connection);

 private:
  std::mutex lock_;  // guards window_ only; held for no request to the server
  unsigned long window_ = 0;
};

}  // namespace kimbet::platform::x11
