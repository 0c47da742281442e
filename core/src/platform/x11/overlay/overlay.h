#pragma once
// What makes a toolkit window a capture overlay on X11.

#include <gtk/gtk.h>

#include <cstdint>

namespace kimbet::platform::x11 {

// The rectangle an overlay covers, in root-window pixels.
struct Cover {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Sets the window up as an overlay before it is shown: no frame, kept above other windows,
// on every workspace, out of the task bar and the pager, not resizable by the window
// manager, and placed to cover `cover` exactly. Call on the main thread; a window already
// shown moves at once.
void make_overlay(GtkWindow* window, const Cover& cover);

// Places an overlay over another rectangle (its monitor's after a change of monitors).
void cover(GtkWindow* window, const Cover& cover);

}  // namespace kimbet::platform::x11
