#pragma once
// The monitors of the X screen, as XRandR lists them, and which of them holds a point.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/x11/connection.h"

namespace kimbet::platform::x11 {

// One monitor, in root-window pixels (on X11 a desktop unit is one pixel).
struct Monitor {
  std::uint32_t id = 0;  // the monitor's name as the server's atom: stable for its session
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// The active monitors in XRandR's order, each cut to the screen; a monitor with nothing on
// the screen (zero-sized, or placed off it) is left out, since no picture of it can be
// taken. Without the RandR extension, the whole screen is the one primary monitor.
std::vector<Monitor> monitors(const Connection& connection);

// Whether the half-open rectangle [x, x + width) by [y, y + height) holds the point: a
// point on the right or bottom edge belongs to the neighbour there.
template <class Rectangle>
bool holds(const Rectangle& r, double x, double y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The number of the first monitor that holds the point; 0 when none does, or there are none.
template <class Rectangle>
std::size_t monitor_under(const std::vector<Rectangle>& monitors, double x, double y) {
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (holds(monitors[i], x, y)) return i;
  return 0;
}

}  // namespace kimbet::platform::x11
