/*
 * Makes windows on a test display, fills them with a picture computed from root coordinates and
 * plays the part of a window manager by setting properties. A test can call the same pattern
 * function that paint uses, so it knows the expected colour without a stored picture. Both paint
 * and stack end with XSync, so what they did is visible to other connections once they return.
 */
#include <cstdlib>
#include <cstring>

#include "painted.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kimbet::platform::x11::testing {

std::uint32_t pattern(std::int32_t x, std::int32_t y) {
  // Worked example for (1000, 100): r = 5100 & 0xFF = 0xEC, g = (300 + 125) & 0xFF = 0xA9, b = 908
  // * 7 & 0xFF = 0xD4, which gives 0xECA9D4.
  const auto r = static_cast<std::uint32_t>(x * 5 + y) & 0xFF;
  const auto g = static_cast<std::uint32_t>(y * 3 + (x >> 3)) & 0xFF;
  const auto b = static_cast<std::uint32_t>((x ^ y) * 7) & 0xFF;
  return r << 16 | g << 8 | b;
}

WindowId paint(const Connection& c, const Shape& shape) {
  Display* display = c.display();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0;
  const ::Window window = XCreateWindow(
      display, c.root(), shape.x, shape.y, shape.width, shape.height, 0, CopyFromParent,
      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  if (!shape.name.empty())
    XChangeProperty(display, window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(shape.name.data()),
                    static_cast<int>(shape.name.size()));
  if (shape.pid) {
    // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so the
    // 32-bit pid is widened first.
    const unsigned long pid = shape.pid;
    XChangeProperty(display, window, c.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  if (!shape.app.empty()) {
    std::string instance = "instance";
    XClassHint hint{instance.data(), const_cast<char*>(shape.app.c_str())};
    XSetClassHint(display, window, &hint);
  }
  // The window has to be mapped before the picture is put, since drawing into an unmapped window
  // is normally lost.
  XMapWindow(display, window);
  XSync(display, False);
  const int screen = DefaultScreen(display);
  // A 24-bit true-colour image in the server's layout: 32 bits a pixel, 0x00RRGGBB.
  char* data = static_cast<char*>(std::malloc(std::size_t{4} * shape.width * shape.height));
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                   0, data, shape.width, shape.height, 32, 0);
  for (std::uint32_t y = 0; y < shape.height; ++y)
    for (std::uint32_t x = 0; x < shape.width; ++x)
      XPutPixel(
          image, x, y,
          pattern(shape.x + static_cast<std::int32_t>(x), shape.y + static_cast<std::int32_t>(y)));
  XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, shape.width,
            shape.height);
  // This frees the pixel buffer along with the image, which is why the buffer comes from malloc
  // and has no free of its own.
  XDestroyImage(image);
  XSync(display, False);
  return window;
}

void stack(const Connection& c, const std::vector<WindowId>& bottom_up) {
  // Window ids are widened to unsigned long, the element type Xlib expects for format 32.
  std::vector<unsigned long> items(bottom_up.begin(), bottom_up.end());
  XChangeProperty(c.display(), c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
  XSync(c.display(), False);
}

}  // namespace kimbet::platform::x11::testing
