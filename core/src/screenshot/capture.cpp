/*
 * Derives from a capture what is sent on about it: a summary without the pictures, the windows as
 * one monitor's overlay sees them, and the names of frames.
 */
#include "screenshot/capture.h"

#include <algorithm>

#include <fmt/core.h>

namespace kimbet::screenshot {

std::string_view permission_name(Permission permission) {
  return permission == Permission::Granted ? "Granted" : "Denied";
}

Summary Capture::summary() const {
  Summary out{generation, {}, permission};
  out.monitors.reserve(frames.size());
  // Only the Monitor half of the pair is copied; the PNG data stays in the capture.
  for (const Shot& shot : frames) out.monitors.push_back(shot.first);
  return out;
}

std::vector<LocalWindow> local_windows(const Shot& monitor, const std::vector<Window>& windows,
                                       std::int32_t pid) {
  const Monitor& m = monitor.first;
  std::vector<LocalWindow> out;
  for (const Window& window : windows) {
    // Both must match, so this process's other windows are still listed.
    if (window.pid == pid && window.title == "kimbet-shot") continue;
    // Intersects the window with the monitor in desktop coordinates, then shifts and scales the
    // result. With a monitor at x 1920, width 1920 and units 2, a window at x 1800 of width 400
    // spans 1920 to 2200, giving x 0 and width 140.
    const double left = std::max(window.x, m.x);
    const double top = std::max(window.y, m.y);
    const double right = std::min(window.x + window.width, m.x + m.width);
    const double bottom = std::min(window.y + window.height, m.y + m.height);
    // Sharing only an edge leaves no part on the monitor.
    if (!(right > left && bottom > top)) continue;
    out.push_back({.app = window.app,
                   .height = (bottom - top) / m.units,
                   .title = window.title,
                   .width = (right - left) / m.units,
                   .x = (left - m.x) / m.units,
                   .y = (top - m.y) / m.units});
  }
  return out;
}

std::string frame_name(std::uint64_t generation, std::size_t monitor) {
  return fmt::format("{}-{}", generation, monitor);
}

}  // namespace kimbet::screenshot
