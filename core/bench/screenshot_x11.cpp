// The capture of one display beside other screenshot programs (screenshot_x11.sh runs it):
//   bench_screenshot_x11 paint       covers the screen with a desktop-like picture and keeps
//                                    it there until killed
//   bench_screenshot_x11 shot FILE   writes monitor 0 of $DISPLAY to FILE as the capture
//                                    encodes it: the process the script times
// Before Xlib's headers, which make `Status` a macro.
#include "platform/x11/capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xutil.h>

namespace {

using kimbet::platform::x11::Connection;

// A screen as a writer's desktop looks: flat panels and title bars, lines of "text" (short
// runs of dark pixels), a photograph-like gradient with grain in one corner.
std::uint32_t desktop_pixel(int x, int y, int width, int height) {
  if (y < 28) return 0x2D2D30;            // the top bar
  if (x > width / 2 && y > height / 2) {  // a photograph
    const std::uint32_t grain = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) >> 28;
    return ((x * 255 / width + grain) & 0xFF) << 16 | ((y * 255 / height) & 0xFF) << 8 |
           ((x + y + grain) & 0xFF);
  }
  const int line = (y - 28) % 22;
  const bool ink = line > 6 && line < 17 && (x / 7 + y / 22) % 9 != 0 && (x * 31 + y) % 5 < 3;
  return ink ? 0x202124 : 0xFAFAF7;
}

int paint() {
  const auto c = Connection::open();
  if (!c.ok()) {
    std::fprintf(stderr, "%s\n", c.error().display().c_str());
    return 1;
  }
  Display* display = c->display();
  const int screen = DefaultScreen(display);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const ::Window window =
      XCreateWindow(display, c->root(), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(display, window);
  char* data = static_cast<char*>(std::malloc(std::size_t{4} * width * height));
  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                   0, data, width, height, 32, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) XPutPixel(image, x, y, desktop_pixel(x, y, width, height));
  XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, width, height);
  XDestroyImage(image);
  XSync(display, False);
  std::puts("painted");
  std::fflush(stdout);
  pause();
  return 0;
}

int shot(const char* path) {
  auto taken = kimbet::platform::x11::shoot({}, 0);
  if (!taken.ok()) {
    std::fprintf(stderr, "%s\n", taken.error().display().c_str());
    return 1;
  }
  std::ofstream(path, std::ios::binary) << taken->png;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "paint" && argc == 2) return paint();
  if (mode == "shot" && argc == 3) return shot(argv[2]);
  std::fputs("usage: bench_screenshot_x11 paint | shot FILE\n", stderr);
  return 2;
}
