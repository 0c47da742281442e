/*
 * Asks the X server which windows are in view and where the pointer is, and moves the focus back
 * to a window noted earlier. Listing takes the ids bottom to top, walks them backwards, and drops
 * a window that fails its geometry check before its title, class and process are read. The focus
 * part is a pair of calls sharing one window id under a lock: the first stores it, the second
 * takes it out and acts on it. Windows belong to other programs and can vanish between two
 * requests, so the geometry and focus requests run under an error trap.
 */
#include "platform/x11/windows.h"

#include <utility>

#include "support/utf8.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kimbet::platform::x11 {
namespace {

// The window's title: the window manager's UTF-8 name, else the old Latin-1 one.
std::string title_of(const Connection& c, ::Window window) {
  if (auto name = c.bytes(window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING")))
    return support::utf8::lossy(*name);
  if (auto name = c.bytes(window, XA_WM_NAME, XA_STRING)) {
    // Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes two
    // UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    std::string text;
    for (const unsigned char byte : *name) {
      if (byte < 0x80) {
        text += static_cast<char>(byte);
      } else {
        text += static_cast<char>(0xC0 | byte >> 6);
        text += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return text;
  }
  return {};
}

// WM_CLASS holds the instance and the class, each ending in a NUL.
std::string app_of(const Connection& c, ::Window window) {
  const auto names = c.bytes(window, XA_WM_CLASS, XA_STRING);
  if (!names) return {};
  const std::size_t end = names->find('\0');
  if (end == std::string::npos) return support::utf8::lossy(*names);
  const std::size_t class_end = names->find('\0', end + 1);
  // For "ab\0Cde\0", end is 2 and class_end is 6, so three characters are taken from index 3.
  // Without the second NUL, class_end is npos and the count is huge, which substr cuts to the rest
  // of the string.
  return support::utf8::lossy(names->substr(end + 1, class_end - end - 1));
}

// The windows from bottom to top.
std::vector<::Window> stacking(const Connection& c) {
  if (auto listed = c.cardinals(c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW))
    return {listed->begin(), listed->end()};
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> windows;
  if (XQueryTree(c.display(), c.root(), &root, &parent, &children, &count))
    windows.assign(children, children + count);
  // Xlib allocates the array and leaves it null for a root without children.
  if (children) XFree(children);
  return windows;
}

}  // namespace

std::vector<WindowInfo> window_list(const Connection& c) {
  const std::vector<::Window> bottom_up = stacking(c);
  const Atom pid_atom = c.atom("_NET_WM_PID");
  std::vector<WindowInfo> windows;
  // The limit counts windows accepted so far, so skipped ones use up none of it.
  for (auto at = bottom_up.rbegin(); at != bottom_up.rend() && windows.size() < kMaxWindows; ++at) {
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0;
    int y = 0;
    bool viewable = false;
    {
      // A window may close between the list and these questions.
      ErrorTrap trap(c.display());
      // The attributes' own x and y are relative to the parent, which may be a window manager's
      // frame, so the window's origin is translated to the root instead.
      viewable = XGetWindowAttributes(c.display(), *at, &attributes) &&
                 attributes.map_state == IsViewable &&
                 XTranslateCoordinates(c.display(), *at, c.root(), 0, 0, &x, &y, &child) &&
                 trap.sync() == 0;
    }
    if (!viewable || attributes.width < 1 || attributes.height < 1) continue;
    const auto pid = c.cardinals(*at, pid_atom, XA_CARDINAL);
    // X ids leave their top three bits clear and so fit the signed 32-bit number; a process id
    // that would not fit becomes 0.
    windows.push_back({title_of(c, *at), app_of(c, *at), static_cast<double>(x),
                       static_cast<double>(y), static_cast<double>(attributes.width),
                       static_cast<double>(attributes.height), static_cast<std::int32_t>(*at),
                       pid && !pid->empty() && (*pid)[0] <= 0x7FFFFFFF
                           ? static_cast<std::int32_t>((*pid)[0])
                           : 0});
  }
  return windows;
}

Point pointer(const Connection& c) {
  ::Window root = 0;
  ::Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned int buttons = 0;
  // False means the pointer is on another screen than this root.
  if (!XQueryPointer(c.display(), c.root(), &root, &child, &root_x, &root_y, &window_x, &window_y,
                     &buttons))
    return {};
  return {static_cast<double>(root_x), static_cast<double>(root_y)};
}

void FrontWindow::remember(const Connection& c, pid_t own) {
  const auto active = c.cardinals(c.root(), c.atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
  unsigned long window = active && !active->empty() ? (*active)[0] : 0;
  if (window) {
    const auto pid = c.cardinals(window, c.atom("_NET_WM_PID"), XA_CARDINAL);
    if (pid && !pid->empty() && (*pid)[0] == static_cast<unsigned long>(own)) window = 0;
  }
  std::lock_guard guard(lock_);
  window_ = window;
}

void FrontWindow::give_back(const Connection& c) {
  unsigned long window = 0;
  {
    std::lock_guard guard(lock_);
    // Taking and clearing under one lock keeps two callers from both activating the same window.
    window = std::exchange(window_, 0);
  }
  if (!window) return;
  ErrorTrap trap(c.display());  // the window may be gone by now
  if (c.cardinals(c.root(), c.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = c.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // on the writer's behalf, as a pager asks
    event.xclient.data.l[1] = CurrentTime;
    // A window manager selects these substructure events on the root, so this mask is what
    // delivers the request to it.
    XSendEvent(c.display(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  } else {
    XRaiseWindow(c.display(), window);
    XSetInputFocus(c.display(), window, RevertToParent, CurrentTime);
  }
  // The requests above are only queued, so their errors must be collected while the trap still
  // stands; the result is dropped because a vanished window needs no further action.
  trap.sync();
}

}  // namespace kimbet::platform::x11
