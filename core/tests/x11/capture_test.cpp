/*
 * Checks monitor listing, screen capture and session detection against a running X server that
 * shows two monitors side by side. The capture test paints a known pattern over both, captures the
 * screen, decodes each PNG and compares it with the pattern, so it needs KIMBET_X11_SHM set as
 * well as DISPLAY. Session detection reads a fake environment, and display :4711 serves wherever
 * opening has to fail.
 */
#include "platform/x11/capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "painted.h"
#include "png/png.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace kimbet::platform::x11 {
namespace {

struct Rect {
  std::int32_t x, y, width, height;
};

// Brings width and height to the signed type of x and y, so that the pixel loops can add offsets
// without mixing signedness.
Rect rect_of(const Monitor& m) {
  return {m.x, m.y, static_cast<std::int32_t>(m.width), static_cast<std::int32_t>(m.height)};
}

TEST(X11Monitors, TheTwoMonitorsOfTheDisplayAreListedInOrder) {
  const auto c = Connection::open();
  ASSERT_TRUE(c.ok()) << c.error().debug();
  const std::vector<Monitor> listed = monitors(*c);
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& [monitor, name] :
       {std::pair{listed[0], "left"}, std::pair{listed[1], "right"}}) {
    // The monitor's id is an atom, and the string XGetAtomName returns is the caller's to release
    // with XFree.
    char* named = XGetAtomName(c->display(), monitor.id);
    EXPECT_STREQ(named, name);
    XFree(named);
  }
  const Rect expected[] = {{0, 0, 1000, 600}, {1000, 100, 600, 400}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Rect got = rect_of(listed[i]);
    EXPECT_EQ(got.x, expected[i].x) << i;
    EXPECT_EQ(got.y, expected[i].y) << i;
    EXPECT_EQ(got.width, expected[i].width) << i;
    EXPECT_EQ(got.height, expected[i].height) << i;
  }
}

TEST(X11Monitors, APointBelongsToTheFirstMonitorWhoseHalfOpenRectangleHoldsIt) {
  // Left and top edges belong to a monitor, right and bottom edges do not: the first spans x from
  // 0 up to but not including 1000, so 999.5 is in it and 1000 is in the second. The second ends
  // at y = 100 + 400, so (1200, 500) is outside and falls back to 0.
  const std::vector<Monitor> two{{1, 0, 0, 1000, 600, true}, {2, 1000, 100, 600, 400, false}};
  const struct {
    double x, y;
    std::size_t monitor;
  } cases[] = {
      {0, 0, 0},       {999.5, 599.5, 0}, {1000, 100, 1},  // the right edge is the neighbour's
      {1599, 499, 1},  {1600, 200, 0},    {1200, 500, 0},  // outside every monitor: 0
      {1200, 99.9, 0}, {-1, 10, 0},       {500, 600, 0},
  };
  for (const auto& [x, y, monitor] : cases)
    EXPECT_EQ(monitor_under(two, x, y), monitor) << x << ", " << y;
  // An empty list gives 0 too, so the result is an index only when there are monitors.
  EXPECT_EQ(monitor_under(std::vector<Monitor>{}, 5, 5), 0u);
}

TEST(X11Capture, EachMonitorsFrameIsThePaintedPatternPixelForPixel) {
  const auto c = Connection::open();
  ASSERT_TRUE(c.ok());
  // The server offers shared memory or not as the run asks, so that both ways are covered.
  const char* shm = std::getenv("KIMBET_X11_SHM");
  ASSERT_NE(shm, nullptr);
  EXPECT_EQ(XShmQueryExtension(c->display()) != 0, std::string_view(shm) == "1");
  // The two windows cover their monitors completely, so each captured pixel has a known colour.
  const ::Window left = testing::paint(*c, {0, 0, 1000, 600, "left", 0, {}});
  const ::Window right = testing::paint(*c, {1000, 100, 600, 400, "right", 0, {}});

  const auto screen = capture();
  ASSERT_TRUE(screen.ok()) << screen.error().debug();
  ASSERT_EQ(screen->shots.size(), 2u);
  for (const Shot& shot : screen->shots) {
    const Rect at = rect_of(shot.monitor);
    EXPECT_EQ(shot.width, static_cast<std::uint32_t>(at.width));
    EXPECT_EQ(shot.height, static_cast<std::uint32_t>(at.height));
    const auto picture = png::decode(shot.png);
    ASSERT_TRUE(picture.ok()) << picture.error().debug();
    // The sizes must match before the loops run, because the index below is computed from the
    // monitor's width and height.
    ASSERT_EQ(picture->width, shot.width);
    ASSERT_EQ(picture->height, shot.height);
    // Mismatches are counted and reported once per monitor; a check per pixel could print hundreds
    // of thousands of lines.
    std::size_t wrong = 0;
    for (std::int32_t y = 0; y < at.height; ++y)
      for (std::int32_t x = 0; x < at.width; ++x) {
        const std::uint32_t colour = testing::pattern(at.x + x, at.y + y);
        // Four bytes a pixel, row after row: in a picture 600 wide, pixel (2, 1) starts at byte 4
        // * (600 + 2) = 2408. Reading as unsigned char keeps the values within 0 to 255 for the
        // comparison.
        const auto* pixel = reinterpret_cast<const unsigned char*>(
            picture->rgba.data() + 4 * (static_cast<std::size_t>(y) * at.width + x));
        wrong += pixel[0] != (colour >> 16 & 0xFF) || pixel[1] != (colour >> 8 & 0xFF) ||
                 pixel[2] != (colour & 0xFF) || pixel[3] != 0xFF;
      }
    EXPECT_EQ(wrong, 0u) << "monitor at " << at.x << ", " << at.y;
  }
  // The window list came along.
  ASSERT_GE(screen->windows.size(), 2u);
  XDestroyWindow(c->display(), left);
  XDestroyWindow(c->display(), right);
  XSync(c->display(), False);
}

TEST(X11Capture, AMonitorThatIsNotThereAnymoreIsGone) {
  // The display has monitors 0 and 1, so 2 is the first index past the end.
  const auto shot = shoot({}, 2);
  ASSERT_FALSE(shot.ok());
  EXPECT_TRUE(shot.error().is(error::Kind::Io));
  EXPECT_EQ(shot.error().text(), "monitor gone");
}

TEST(X11Capture, OnlyAnX11SessionWhoseDisplayOpensIsOne) {
  const std::string display = std::getenv("DISPLAY");
  // A session type decides where it is set, so "x11" holds even beside a Wayland display. Where it
  // is unset, a Wayland display means no. In both cases the X display must also open.
  const struct {
    const char* session;
    const char* wayland;
    const char* display;
    bool x11;
  } cases[] = {
      {"x11", nullptr, display.c_str(), true},
      {nullptr, nullptr, display.c_str(), true},
      {"x11", "wayland-0", display.c_str(), true},       // a Wayland server beside an X11 session
      {"wayland", "wayland-0", display.c_str(), false},  // XWayland's display
      {nullptr, "wayland-0", display.c_str(), false},
      {"x11", nullptr, ":4711", false},  // no server there
      {"x11", nullptr, nullptr, false},
  };
  for (const auto& [session, wayland, shown, x11] : cases) {
    FakeEnvironment environment;
    // A null cell becomes nullopt and not an empty string, so that an unset variable is what gets
    // tested.
    const auto maybe = [](const char* value) {
      return value ? std::optional<std::string>(value) : std::nullopt;
    };
    environment.set("XDG_SESSION_TYPE", maybe(session));
    environment.set("WAYLAND_DISPLAY", maybe(wayland));
    environment.set("DISPLAY", maybe(shown));
    EXPECT_EQ(x11_session(environment), x11)
        << (session ? session : "-") << " " << (wayland ? wayland : "-") << " "
        << (shown ? shown : "-");
  }
}

TEST(X11Capture, ADesktopWithoutX11HasNothingToCapture) {
  // A display number no server listens on.
  const auto screen = capture(":4711");
  ASSERT_FALSE(screen.ok());
  EXPECT_TRUE(screen.error().is(error::Kind::Io));
  EXPECT_EQ(screen.error().text(), "no X11 display \":4711\"");
}

}  // namespace
}  // namespace kimbet::platform::x11
