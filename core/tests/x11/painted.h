#pragma once
// Windows the suites make on the test's display, painted with a pattern known pixel by
// pixel, with the names and process ids a window manager would read.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/connection.h"

namespace kimbet::platform::x11::testing {

// The pattern's colour at a point of the root window, as 0xRRGGBB: differs from pixel to
// pixel in every channel, so a shifted, mirrored or swapped picture does not match.
std::uint32_t pattern(std::int32_t x, std::int32_t y);

struct Shape {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::string name;       // _NET_WM_NAME, as bytes (not necessarily UTF-8)
  std::uint32_t pid = 0;  // _NET_WM_PID; 0: none set
  std::string app;        // the class of WM_CLASS; empty: none set
};

// Maps a window where its shape says, painted with the pattern of the root's pixels it
// covers, and waits until the server has drawn it. Without a window manager it stays where
// it is made.
WindowId paint(const Connection& connection, const Shape& shape);

// Sets _NET_CLIENT_LIST_STACKING on the root as a window manager does (bottom to top).
void stack(const Connection& connection, const std::vector<WindowId>& bottom_up);

}  // namespace kimbet::platform::x11::testing
