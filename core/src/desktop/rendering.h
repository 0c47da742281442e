#pragma once
// How the display draws GL. The engine composites each frame of a page with GL; where that
// GL runs on the processor (a software renderer: a virtual machine, a virtual display, no
// graphics device), compositing a frame takes the processor several times a keystroke's
// whole work, and drawing the page without it costs a small part of that.

#include <gdk/gdk.h>

namespace kimbet::desktop {

// Whether the GL of `display`, an X display, is rendered in software. False wherever that
// cannot be told (another kind of display, no EGL for it, a driver that does not say): the
// engine's own way stands there.
bool software_gl(GdkDisplay* display);

}  // namespace kimbet::desktop
