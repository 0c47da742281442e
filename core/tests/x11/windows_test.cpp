/*
 * Checks the window list, the pointer position and the return of the focus against windows painted
 * on a live X display. The fixture opens a connection before each test and afterwards destroys the
 * windows that make recorded and deletes two root properties, so that no stack or active window
 * reaches the next test. The tests write those properties themselves, in place of a window
 * manager.
 */
#include "platform/x11/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "painted.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kimbet::platform::x11 {
namespace {

class X11Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open();
    ASSERT_TRUE(opened.ok()) << opened.error().debug();
    c_.emplace(std::move(*opened));
  }
  void TearDown() override {
    for (const ::Window window : made_) XDestroyWindow(c_->display(), window);
    XDeleteProperty(c_->display(), c_->root(), c_->atom("_NET_CLIENT_LIST_STACKING"));
    XDeleteProperty(c_->display(), c_->root(), c_->atom("_NET_ACTIVE_WINDOW"));
    XSync(c_->display(), False);
  }
  ::Window make(const testing::Shape& shape) {
    made_.push_back(testing::paint(*c_, shape));
    return made_.back();
  }
  std::optional<Connection> c_;
  // Windows that TearDown destroys; one that a test destroys itself must be taken out, or it would
  // be destroyed twice.
  std::vector<::Window> made_;
};

TEST_F(X11Windows, TheWindowManagersStackIsListedFrontToBackWithNamesAndBounds) {
  const ::Window a = make({10, 20, 300, 200, "Notes — draft", 4242, "Kimbet"});
  const ::Window b = make({1100, 150, 200, 100, "bad \xFF\xFE name", 0, {}});
  const ::Window c = make({900, 50, 250, 300, "", 7, {}});
  // The window manager's order differs from the server's (c was mapped last).
  testing::stack(*c_, {c, a, b});
  // The stack was given bottom to top as c, a, b, so the list reads b, a, c. Each invalid byte of
  // b's name turns into one U+FFFD, and a missing name, class or pid reads as empty or 0.
  const std::vector<WindowInfo> expected{
      {"bad \uFFFD\uFFFD name", "", 1100, 150, 200, 100, static_cast<std::int32_t>(b), 0},
      {"Notes — draft", "Kimbet", 10, 20, 300, 200, static_cast<std::int32_t>(a), 4242},
      {"", "", 900, 50, 250, 300, static_cast<std::int32_t>(c), 7},
  };
  EXPECT_EQ(window_list(*c_), expected);
}

TEST_F(X11Windows, WithoutAWindowManagerTheServersStackIsListed) {
  const ::Window a = make({0, 0, 50, 50, "first", 0, {}});
  const ::Window b = make({20, 20, 50, 50, "second", 0, {}});
  const ::Window hidden = make({40, 40, 50, 50, "hidden", 0, {}});
  // The unmapped window still exists on the server but must not be listed. Of the other two, the
  // later one lies on top and comes first.
  XUnmapWindow(c_->display(), hidden);
  XSync(c_->display(), False);
  std::vector<std::int32_t> numbers;
  for (const WindowInfo& window : window_list(*c_)) numbers.push_back(window.number);
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{static_cast<std::int32_t>(b),
                                                static_cast<std::int32_t>(a)}));
}

TEST_F(X11Windows, OnlyTheFrontMost512OfManyWindowsAreListedAndVanishedOnesAreSkipped) {
  std::vector<::Window> bottom_up;
  for (int i = 0; i < 600; ++i) bottom_up.push_back(make({i, i % 300, 4, 4, {}, 0, {}}));
  // A window that closed after the window manager listed it.
  const ::Window gone = make({5, 5, 5, 5, {}, 0, {}});
  XDestroyWindow(c_->display(), gone);
  // Already destroyed, so the fixture must not destroy it again.
  made_.pop_back();
  bottom_up.push_back(gone);
  testing::stack(*c_, bottom_up);
  const std::vector<WindowInfo> listed = window_list(*c_);
  // The vanished window was on top of the 600, yet it takes none of the 512 places: the list runs
  // from index 599 down to 600 - 512 = 88.
  ASSERT_EQ(listed.size(), 512u);
  EXPECT_EQ(listed.front().number, static_cast<std::int32_t>(bottom_up[599]));
  EXPECT_EQ(listed.back().number, static_cast<std::int32_t>(bottom_up[600 - 512]));
}

TEST_F(X11Windows, ThePointerIsWhereItWasMoved) {
  ASSERT_EQ(std::system("xdotool mousemove 1234 321"), 0);
  // Root coordinates are expected. Relative to the right monitor, which starts at (1000, 100), the
  // same point would read (234, 221).
  const Point at = pointer(*c_);
  EXPECT_EQ(at.x, 1234);
  EXPECT_EQ(at.y, 321);
}

TEST_F(X11Windows, TheFrontWindowGetsTheFocusBackOnce) {
  const ::Window editor = make({0, 0, 100, 100, "editor", 99999, {}});
  const ::Window overlay = make({200, 0, 100, 100, "overlay", 0, {}});
  const unsigned long active = editor;
  XChangeProperty(c_->display(), c_->root(), c_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
  const auto focused = [&] {
    ::Window window = 0;
    int revert = 0;
    XGetInputFocus(c_->display(), &window, &revert);
    return window;
  };
  // X accepts the focus only for a viewable window, which paint has seen to by mapping it. The
  // sync completes the change before the next step.
  const auto focus = [&](::Window window) {
    XSetInputFocus(c_->display(), window, RevertToParent, CurrentTime);
    XSync(c_->display(), False);
  };

  FrontWindow front;
  // The editor's pid is set to 99999 and differs from ours, so it counts as another program's
  // window and is remembered.
  front.remember(*c_, getpid());
  focus(overlay);
  front.give_back(*c_);
  EXPECT_EQ(focused(), editor);
  // Given back already: a second time changes nothing.
  focus(overlay);
  front.give_back(*c_);
  EXPECT_EQ(focused(), overlay);
  // This application in front: nothing is remembered.
  front.remember(*c_, 99999);
  front.give_back(*c_);
  EXPECT_EQ(focused(), overlay);
}

}  // namespace
}  // namespace kimbet::platform::x11
