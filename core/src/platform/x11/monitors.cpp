/*
 * Asks the server for its monitors over the caller's connection and clips each rectangle to the
 * default screen, so that a caller can request it from the root window as it stands.
 */
#include "platform/x11/monitors.h"

#include <algorithm>

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace kimbet::platform::x11 {

std::vector<Monitor> monitors(const Connection& connection) {
  Display* display = connection.display();
  // Held in 64 bits, as the edges below are, so that adding a position and a size cannot overflow.
  const std::int64_t screen_width = DisplayWidth(display, DefaultScreen(display));
  const std::int64_t screen_height = DisplayHeight(display, DefaultScreen(display));
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base))
    return {{0, 0, 0, static_cast<std::uint32_t>(screen_width),
             static_cast<std::uint32_t>(screen_height), true}};
  int count = 0;
  XRRMonitorInfo* listed = XRRGetMonitors(display, connection.root(), True, &count);
  std::vector<Monitor> found;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = listed[i];
    // A monitor at x = -100 that is 1920 wide gets left 0 and right 1820, and so a width of 1820.
    const std::int64_t left = std::max<std::int64_t>(m.x, 0);
    const std::int64_t top = std::max<std::int64_t>(m.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{m.x} + m.width, screen_width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{m.y} + m.height, screen_height);
    if (right <= left || bottom <= top) continue;
    found.push_back({static_cast<std::uint32_t>(m.name), static_cast<std::int32_t>(left),
                     static_cast<std::int32_t>(top), static_cast<std::uint32_t>(right - left),
                     static_cast<std::uint32_t>(bottom - top), m.primary != 0});
  }
  // Null when the server gave no list; the loop has then found nothing and the result is empty.
  if (listed) XRRFreeMonitors(listed);
  return found;
}

}  // namespace kimbet::platform::x11
