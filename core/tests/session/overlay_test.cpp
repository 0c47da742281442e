/*
 * Runs the overlay function against a fake window host and checks three results together: the
 * window the host holds, the diagnostic lines, and the labels handed to the set-up callback. The
 * label comes from the monitor index, so a second call with the same index finds the first window.
 * Creation and set-up happen once, while placing happens on both calls.
 */
#include "session/overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window_host_fake.h"

namespace kimbet::session::desktop {
namespace {

// Both callbacks write into this object through a captured this, so lines and set_up gather the
// results of successive calls on one host.
struct Made {
  platform::FakeWindowHost host;
  std::vector<std::string> lines;
  std::vector<std::string> set_up;

  Result<std::string> overlay(std::size_t monitor, const Bounds& bounds) {
    return desktop::overlay(
        host, monitor, bounds, [this](std::string_view line) { lines.emplace_back(line); },
        [this](std::string_view label) { set_up.emplace_back(label); });
  }
};

TEST(SessionOverlay, IsMadeOnceHiddenAndSetUpThenReusedAndPlacedEachTime) {
  Made made;
  ASSERT_EQ(made.overlay(1, {-1920, 0, 1920, 1080}).value(), "shot-1");
  const auto window = made.host.window("shot-1");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->plan.page, "index.html");
  EXPECT_EQ(window->plan.title, "kimbet-shot");
  EXPECT_FALSE(window->visible);
  EXPECT_EQ(made.set_up, std::vector<std::string>{"shot-1"});

  ASSERT_EQ(made.overlay(1, {0, 37.5, 1440, 900}).value(), "shot-1");
  // Still one entry, because a reused window is placed again but not set up again.
  EXPECT_EQ(made.set_up, std::vector<std::string>{"shot-1"});
  EXPECT_EQ(made.host.window("shot-1")->plan.width, 1440);
  EXPECT_EQ(made.host.window("shot-1")->plan.position, (platform::Point{0, 37.5}));
  EXPECT_EQ(made.lines,
            (std::vector<std::string>{
                "prepare: shot-1 created",
                "prepare: shot-1 placed at (-1920, 0) 1920×1080: Ok(()), now at Ok((-1920, 0)) "
                "size Ok((1920, 1080)) scale Ok(1)",
                "prepare: shot-1 reused",
                "prepare: shot-1 placed at (0, 37.5) 1440×900: Ok(()), now at Ok((0, 37.5)) size "
                "Ok((1440, 900)) scale Ok(1)",
            }));
}

TEST(SessionOverlay, AWindowThatCannotBeMadeIsTheHostsError) {
  Made made;
  made.host.fail_build("shot-0");
  const auto failed = made.overlay(0, {0, 0, 800, 600});
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io));
  EXPECT_EQ(made.lines, std::vector<std::string>{
                            "prepare: shot-0 could not be made: window could not be built"});
  // The set-up callback must not run for a window that was never built.
  EXPECT_TRUE(made.set_up.empty());
}

}  // namespace
}  // namespace kimbet::session::desktop
