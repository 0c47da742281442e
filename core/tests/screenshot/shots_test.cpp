// The service's own state: frames by name, closing, the host seam, deliveries, and the
// windows one overlay sees.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screenshot/shots.h"

namespace kimbet::screenshot {
namespace {

// Builds a monitor with its picture. The frame's own size is fixed at 10 by 10 and has no link to
// the monitor's, as these tests read only the bytes.
Shot display(double x, double y, double width, double height, double units = 1,
             std::string png = "png") {
  return {Monitor{.x = x, .y = y, .width = width, .height = height, .units = units},
          Frame{std::move(png), 10, 10}};
}

// Sets the capture directly under its lock, without asking the host, so a test can choose the
// generation. An earlier capture is replaced.
void put_on_screen(Shots& shots, std::uint64_t generation, std::vector<Shot> frames) {
  auto on_screen = shots.capture.lock();
  *on_screen = Capture{.frames = std::move(frames), .generation = generation};
}

TEST(ShotsFrame, ServesOnlyTheNamedFrameOfTheCaptureOnScreen) {
  Shots shots;
  put_on_screen(shots, 7, {display(0, 0, 10, 10, 1, "first"), display(10, 0, 10, 10, 1, "second")});
  // A name is the generation, a dash and the index of the frame. Each number may have one plus
  // sign and leading zeros, so "007-00" is frame 0 of generation 7. Another generation, an index
  // past the end, a missing part or extra text gives nothing, and so does 18446744073709551616,
  // which is one more than 64 bits can hold.
  const struct {
    std::string_view name;
    std::optional<std::string> png;
  } cases[] = {
      {"7-0", "first"},      {"7-1", "second"},       {"+7-+1", "second"},
      {"007-00", "first"},   {"7-2", std::nullopt},   {"6-0", std::nullopt},
      {"7", std::nullopt},   {"-0", std::nullopt},    {"7-", std::nullopt},
      {"a-0", std::nullopt}, {"7-0-1", std::nullopt}, {"++7-0", std::nullopt},
      {"7-+", std::nullopt}, {" 7-0", std::nullopt},  {"7-18446744073709551616", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shots.frame(c.name), c.png) << c.name;
  shots.close(false);
  // Closing drops the capture, so a name that worked a moment ago finds nothing.
  EXPECT_EQ(shots.frame("7-0"), std::nullopt);
}

TEST(ShotsFrame, TheLargestGenerationStillReads) {
  Shots shots;
  put_on_screen(shots, UINT64_MAX, {display(0, 0, 10, 10)});
  EXPECT_EQ(shots.frame("18446744073709551615-0"), "png");
}

TEST(ShotsClose, HidesAlsoWithNoCaptureOnScreen) {
  Shots shots;
  shots.close(true);
  // A capture without frames is still a capture on screen, which is what close has to remove.
  put_on_screen(shots, 1, {});
  shots.close(false);
  EXPECT_FALSE(shots.capture.with([](auto& capture) { return capture.has_value(); }));
  // Both calls reach the host, the first with nothing on screen, and each passes its flag on.
  EXPECT_EQ(shots.memory()->record().hides, (std::vector<bool>{true, false}));
}

TEST(ShotsHost, ANewHostTakesTheNextCallAndLeavesTheCapture) {
  Shots shots;
  put_on_screen(shots, 3, {display(0, 0, 10, 10)});
  const auto other = std::make_shared<memory::Memory>();
  shots.set_host(other);
  // The capture belongs to the service and not to the host, so changing the host leaves the frame
  // in place.
  EXPECT_EQ(shots.frame("3-0"), "png");
  EXPECT_EQ(shots.host(), other);
  shots.close(true);
  // memory() still gives the host the service started with, which shows that the later close went
  // only to the new one.
  EXPECT_TRUE(shots.memory()->record().hides.empty());
  EXPECT_EQ(other->record().hides, std::vector<bool>{true});
}

TEST(ShotsGeneration, CountsFromOne) {
  Shots shots;
  EXPECT_EQ(shots.next_generation(), 1u);
  EXPECT_EQ(shots.next_generation(), 2u);
}

TEST(ShotsDeliveries, AWindowTakesOnlyItsOwnInQueueOrder) {
  Shots shots;
  ASSERT_TRUE(shots.queue("main", Picture{"a"}).ok());
  ASSERT_TRUE(shots.queue("window-2", Picture{"b"}).ok());
  // Errors wait in the same queue as pictures and keep their place between them, so a window
  // learns of a failure in turn.
  ASSERT_TRUE(shots.queue("main", error::Error::io("full")).ok());
  ASSERT_TRUE(shots.queue("main", Picture{"c"}).ok());
  ASSERT_TRUE(shots.queue("", Picture{"d"}).ok());
  const auto taken = shots.take("main");
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(std::get<Picture>(taken[0]).png, "a");
  EXPECT_EQ(std::get<error::Error>(taken[1]), error::Error::io("full"));
  EXPECT_EQ(std::get<Picture>(taken[2]).png, "c");
  // Taking empties the window's queue, and a delivery is handed out once.
  EXPECT_TRUE(shots.take("main").empty());
  EXPECT_TRUE(shots.take("Main").empty());
  ASSERT_EQ(shots.take("window-2").size(), 1u);
  // The empty label is a label like the others, with its own delivery.
  ASSERT_EQ(shots.take("").size(), 1u);
}

TEST(LocalWindows, CutsEachWindowToTheMonitorInPageUnits) {
  // Two units make one page pixel, so positions and sizes are halved after the cut.
  const Shot monitor = display(0, 0, 1000, 800, 2);
  const auto window = [](double x, double y, double w, double h, std::string title = "w",
                         std::int32_t pid = 5) {
    return Window{.title = std::move(title),
                  .app = "app",
                  .x = x,
                  .y = y,
                  .width = w,
                  .height = h,
                  .number = 1,
                  .pid = pid};
  };
  // The fields of the expected window run app, height, title, width, x, y. For the window at x
  // 990, 10 of its 40 units lie on the monitor, which gives width 5 at x 495. The one at (-10,
  // -10) keeps 10 by 20 units and starts at 0, 0. A window that only touches an edge shares no
  // area and is left out.
  const struct {
    const char* name;
    Window window;
    std::optional<LocalWindow> seen;
  } cases[] = {
      {"inside", window(100, 50, 40, 20), LocalWindow{"app", 10, "w", 20, 50, 25}},
      {"across the right edge", window(990, 0, 40, 20), LocalWindow{"app", 10, "w", 5, 495, 0}},
      {"across the top-left corner", window(-10, -10, 20, 30),
       LocalWindow{"app", 10, "w", 5, 0, 0}},
      {"wholly outside", window(2000, 0, 40, 20), std::nullopt},
      {"touching the right edge", window(1000, 0, 40, 20), std::nullopt},
      {"touching the bottom edge", window(0, 800, 40, 20), std::nullopt},
      {"no area", window(10, 10, 0, 20), std::nullopt},
      {"this process's overlay", window(0, 0, 1000, 800, "kimbet-shot", 42), std::nullopt},
      {"another process's kimbet-shot", window(0, 0, 2, 2, "kimbet-shot", 7),
       LocalWindow{"app", 1, "kimbet-shot", 1, 0, 0}},
      {"this process's other window", window(0, 0, 2, 2, "Kimbet", 42),
       LocalWindow{"app", 1, "Kimbet", 1, 0, 0}},
  };
  for (const auto& c : cases) {
    // 42 is this process's id. A window is skipped as an overlay only if both the id and the title
    // kimbet-shot match, as the last three rows show.
    const auto seen = local_windows(monitor, {c.window}, 42);
    if (c.seen)
      EXPECT_EQ(seen, std::vector<LocalWindow>{*c.seen}) << c.name;
    else
      EXPECT_TRUE(seen.empty()) << c.name;
  }
}

TEST(LocalWindows, KeepTheFrontToBackOrderOnAMonitorAwayFromTheOrigin) {
  const Shot monitor = display(1000, 0, 500, 500);
  const std::vector<Window> windows = {
      {.title = "front", .x = 1100, .y = 10, .width = 10, .height = 10},
      {.title = "elsewhere", .x = 0, .y = 0, .width = 100, .height = 100},
      {.title = "back", .x = 900, .y = 0, .width = 200, .height = 600},
  };
  const auto seen = local_windows(monitor, windows, 1);
  ASSERT_EQ(seen.size(), 2u);
  // Positions count from the monitor's corner: 1100 less 1000 is 100.
  EXPECT_EQ(seen[0], (LocalWindow{"", 10, "front", 10, 100, 10}));
  // This window spans 900 to 1100, of which 100 lie on the monitor, and its height of 600 is cut
  // to 500. It comes second because the input order is kept.
  EXPECT_EQ(seen[1], (LocalWindow{"", 500, "back", 100, 0, 0}));
}

}  // namespace
}  // namespace kimbet::screenshot
