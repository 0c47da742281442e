#pragma once
// Pictures of every monitor at once, each encoded as PNG on a thread of its own, and the
// window list beside them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "error/result.h"
#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/windows.h"

namespace kimbet::platform::x11 {

// One monitor's picture: a PNG file (8-bit RGBA, the Sub filter on every row, the fastest
// compression, no ancillary chunk) of its width and height in pixels.
struct Shot {
  Monitor monitor;
  std::string png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Screen {
  std::vector<Shot> shots;          // in monitor order
  std::vector<WindowInfo> windows;  // front to back
};

// The picture of monitor `index` of the display (the named one, or $DISPLAY), on a
// connection of its own, every window included: read through shared memory (MIT-SHM) where
// the server offers it to this client, else by the plain request. Fails with Io "monitor
// gone" when the display has no such monitor (any more), or with Io carrying the server's
// or the encoder's text.
Result<Shot> shoot(const std::string& display_name, std::size_t index);

// Every monitor at once, one thread each, and the window list on one more thread; returns
// when all of them have ended. The first failure in monitor order is the answer (a thread
// that threw counts as Io "capture failed"); a window list that fails is empty. Fails with
// Io "no X11 display" without a display.
Result<Screen> capture(const std::string& display_name = {});

}  // namespace kimbet::platform::x11
