/*
 * Exercises the life of document windows against a fake host: finding a visible place, creating,
 * closing and restoring. A snapshot is validated before the host is touched, then its position is
 * used if enough of the window would show, and otherwise the window is centred. Closing runs
 * caller-supplied steps before destroying the window, so a failed step leaves it open. Restoring
 * adjusts an existing main window and creates the others from their sessions.
 */
#include "session/windows.h"

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/enums.h"
#include "platform/window_host_fake.h"

namespace kimbet::session::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Labels of the form that restore accepts: "window-" followed by a UUID. A short one such as
// "window-1" is skipped.
constexpr std::string_view kOther = "window-0b6f8d3e-2c1a-4e5f-9a7b-1c2d3e4f5a6b";
constexpr std::string_view kThird = "window-7d1c2b3a-4e5f-4a6b-8c9d-0e1f2a3b4c5d";

// Leaves x and y absent and the size at its defaults, so a window made from it has no stored
// place. Passing 0 tabs gives a session that restore does not open.
WindowSnapshot snapshot(std::string_view id, std::size_t tabs = 1) {
  WindowSnapshot made;
  made.id = std::string(id);
  for (std::size_t i = 0; i < tabs; ++i) {
    TabSnapshot tab;
    tab.key = "tab-" + std::to_string(i);
    tab.name = "a.md";
    tab.mode = config::EditorMode::Writing;
    made.tabs.push_back(tab);
  }
  return made;
}

WindowSnapshot placed(double x, double y, double width = 800) {
  WindowSnapshot made = snapshot("main");
  made.x = x;
  made.y = y;
  made.width = width;
  return made;
}

// The subject label of a Localized refusal, or "ok".
std::string subject(const Status& status) {
  if (status.ok()) return "ok";
  // Errors without a message, such as I/O failures, give their debug text instead, so a failed
  // comparison still shows what went wrong.
  const messages::Message* message = status.error().message();
  return message ? message->labels().at("subject") : status.error().debug();
}

struct Visibility {
  const char* name;
  WindowSnapshot snapshot;
  bool visible;
};

TEST(VisiblePosition, KeepsOnlyPlacesThatShowOnAMonitor) {
  platform::FakeWindowHost host;
  // A 2x monitor 1440 logical wide at the origin and a 1x one to its right.
  host.set_monitors({{0, 0, 2880, 1800, 2}, {1440, 0, 1920, 1080, 1}});
  // A y without an x is no position, so this sample must be rejected.
  WindowSnapshot unplaced = snapshot("main");
  unplaced.y = 5;
  // In logical units the monitors cover x from 0 to 1440 and from 1440 to 3360. Exactly 80 showing
  // is not enough: a window 800 wide at x -720 ends at 80 and is rejected, while at -719 it ends
  // at 81 and is kept. On the right, 3360 - 3280 is 80, and below, 1080 - 1000 is 80, so both are
  // rejected.
  const Visibility cases[] = {
      {"x absent", unplaced, false},
      {"inside the first", placed(100, 100), true},
      {"inside the second", placed(2000, 500), true},
      {"top edge above every monitor", placed(100, -1), false},
      {"less than 80 across on the left", placed(-720, 100), false},
      {"81 across on the left", placed(-719, 100), true},
      {"less than 80 across on the right", placed(3280, 100), false},
      {"less than 80 below the top edge", placed(2000, 1000), false},
      {"a monitor removed since", placed(5000, 100), false},
  };
  for (const Visibility& sample : cases) {
    const auto position = visible_position(host, sample.snapshot);
    EXPECT_EQ(position.has_value(), sample.visible) << sample.name;
    if (position) {
      // A kept position comes back unchanged; it is not moved further onto the monitor.
      EXPECT_EQ(*position, (platform::Point{*sample.snapshot.x, *sample.snapshot.y}))
          << sample.name;
    }
  }
}

TEST(CreateWindow, PlainWindowWithoutSnapshot) {
  platform::FakeWindowHost host;
  ASSERT_TRUE(create(host, "window-x", nullptr).ok());
  const auto window = host.window("window-x");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->plan.page, "index.html");
  EXPECT_EQ(window->plan.title, "Kimbet");
  EXPECT_EQ(window->plan.width, 1320);
  EXPECT_EQ(window->plan.height, 860);
  // The minimum size equals the lower limits of snapshot validation, 420 by 320.
  EXPECT_EQ(window->plan.min_width, 420);
  EXPECT_EQ(window->plan.min_height, 320);
  // Without a snapshot neither a position nor centring is requested, which leaves the place to the
  // host.
  EXPECT_FALSE(window->plan.position);
  EXPECT_FALSE(window->plan.centered);
}

TEST(CreateWindow, SnapshotGivesSizeAndVisiblePlaceOrCentre) {
  platform::FakeWindowHost host;
  host.set_monitors({{0, 0, 1920, 1080, 1}});
  WindowSnapshot shown = placed(50, 60, 700);
  shown.height = 500;
  ASSERT_TRUE(create(host, "a", &shown).ok());
  EXPECT_EQ(host.window("a")->plan.position, (platform::Point{50, 60}));
  EXPECT_EQ(host.window("a")->plan.width, 700);
  EXPECT_EQ(host.window("a")->plan.height, 500);

  // The only monitor ends at 1920, so x 9000 is off screen and the window is centred instead.
  WindowSnapshot lost = placed(9000, 60);
  ASSERT_TRUE(create(host, "b", &lost).ok());
  EXPECT_FALSE(host.window("b")->plan.position);
  EXPECT_TRUE(host.window("b")->plan.centered);
}

TEST(CreateWindow, RefusalsAndBuildFailures) {
  platform::FakeWindowHost host;
  WindowSnapshot narrow = snapshot("main");
  narrow.width = 419.5;
  EXPECT_EQ(subject(create(host, "a", &narrow)), "ui.restoreSession");
  WindowSnapshot lost = snapshot("main");
  lost.x = std::numeric_limits<double>::infinity();
  EXPECT_EQ(subject(create(host, "a", &lost)), "backend.window");
  // Both refusals came from validation, before the host received a call.
  EXPECT_THAT(host.calls(), IsEmpty());

  host.fail_build("b");
  const Status failed = create(host, "b", nullptr);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io));
}

TEST(NewWindow, LabelIsWindowAndAUuid) {
  platform::FakeWindowHost host;
  const auto label = new_window(host);
  ASSERT_TRUE(label.ok());
  EXPECT_TRUE(label->starts_with("window-"));
  // A fresh label must pass the test that restore applies, or the window could not come back in a
  // later session.
  EXPECT_TRUE(restorable_label(*label));
  EXPECT_TRUE(host.has(*label));
}

// Records which closing steps ran, and lets a test make one fail.
struct Steps {
  std::vector<std::string> ran;
  bool fail_forget = false;
  bool fail_closed = false;

  // The steps capture this, so the Steps object must outlive the Closing it returns. Each step
  // records itself before it can fail, so a failed step is still the last entry in ran.
  Closing closing() {
    return Closing{[this]() -> Status {
                     ran.push_back("forget");
                     if (fail_forget) return error::Error::database("locked");
                     return {};
                   },
                   [this]() -> Status {
                     ran.push_back("closed");
                     if (fail_closed) return error::Error::io("busy");
                     return {};
                   },
                   [this] { ran.push_back("capture"); }};
  }
};

TEST(CloseWindow, SessionKeptOnlyWhenQuittingOrLast) {
  struct Case {
    const char* name;
    bool quitting;
    bool other_window;
    std::vector<std::string> steps;
  };
  // Closing one of several windows forgets its session, because the user is done with it. Quitting
  // or closing the last window keeps the session for the next start, and the last window also runs
  // the capture step.
  const Case cases[] = {
      {"one of two, not quitting", false, true, {"forget", "closed"}},
      {"one of two, quitting", true, true, {"closed"}},
      {"the last one", false, false, {"closed", "capture"}},
  };
  for (const Case& sample : cases) {
    platform::FakeWindowHost host;
    host.add("main");
    // Overlay and capture windows are present in every case and must not count as other document
    // windows, or main would never be the last one.
    host.add("shot-0");
    host.add("kimbet-capture-1");
    if (sample.other_window) host.add(std::string(kOther));
    Steps steps;
    ASSERT_TRUE(close_window(host, "main", sample.quitting, steps.closing()).ok()) << sample.name;
    EXPECT_EQ(steps.ran, sample.steps) << sample.name;
    EXPECT_FALSE(host.has("main")) << sample.name;
    // Overlays go with the last document window only.
    EXPECT_EQ(host.has("shot-0"), sample.other_window) << sample.name;
  }
}

TEST(CloseWindow, AFailedStepKeepsTheWindow) {
  for (const bool forget_fails : {true, false}) {
    platform::FakeWindowHost host;
    host.add("main");
    host.add(std::string(kOther));
    Steps steps;
    steps.fail_forget = forget_fails;
    steps.fail_closed = !forget_fails;
    EXPECT_FALSE(close_window(host, "main", false, steps.closing()).ok());
    EXPECT_TRUE(host.has("main"));
    // The failed step is the last that ran: when forget fails, closed is not reached.
    EXPECT_EQ(steps.ran.back(), forget_fails ? "forget" : "closed");
  }

  platform::FakeWindowHost host;
  host.add("main");
  host.fail_destroy("main");
  Steps steps;
  const Status failed = close_window(host, "main", true, steps.closing());
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io));
  // The closed step precedes the destruction, so it has already run although the window could not
  // be destroyed.
  EXPECT_THAT(steps.ran, ElementsAre("closed"));
}

TEST(Restore, MainTakesItsGeometryAndOtherWindowsComeBack) {
  platform::FakeWindowHost host;
  host.set_monitors({{0, 0, 1920, 1080, 1}});
  host.add("main");
  WindowSnapshot main = placed(30, 40, 900);
  WindowSnapshot other = snapshot(kOther);
  WindowSnapshot empty = snapshot(kThird, 0);
  // Main comes last in the list on purpose: its geometry must be applied wherever its session
  // stands.
  ASSERT_TRUE(restore(host, {other, empty, main}).ok());
  EXPECT_EQ(host.window("main")->plan.width, 900);
  EXPECT_EQ(host.window("main")->plan.position, (platform::Point{30, 40}));
  EXPECT_TRUE(host.has(kOther));
  EXPECT_FALSE(host.has(kThird));  // no tabs, no window

  // At x -5000 a window 800 wide ends at -4200, so nothing of it shows and main is centred.
  WindowSnapshot lost = placed(-5000, 40);
  ASSERT_TRUE(restore(host, {lost}).ok());
  EXPECT_TRUE(host.window("main")->plan.centered);
}

TEST(Restore, MainGoesOnlyWhenOtherWindowsTakeItsPlace) {
  platform::FakeWindowHost alone;
  alone.add("main");
  // The only session has no tabs and opens no window, so removing main would leave none.
  ASSERT_TRUE(restore(alone, {snapshot(kThird, 0)}).ok());
  EXPECT_TRUE(alone.has("main"));

  platform::FakeWindowHost replaced;
  replaced.add("main");
  // Main has no session here, and the restored window takes over, so the empty main is closed.
  ASSERT_TRUE(restore(replaced, {snapshot(kOther)}).ok());
  EXPECT_FALSE(replaced.has("main"));
  EXPECT_TRUE(replaced.has(kOther));
}

TEST(Restore, SkipsLabelsThatAreNoDocumentWindow) {
  platform::FakeWindowHost host;
  host.add("main");
  const std::vector<WindowSnapshot> sessions = {snapshot("shot-0"), snapshot("window-1"),
                                                snapshot("window-"), snapshot("main")};
  ASSERT_TRUE(restore(host, sessions).ok());
  EXPECT_THAT(host.labels(), ElementsAre("main"));
  // The skipped labels cause no host calls at all. Main has a size but no stored position, so it
  // is resized and centred.
  EXPECT_THAT(host.calls(), ElementsAre("resize main", "center main"));
}

TEST(Restore, StopsAtTheFirstInvalidSession) {
  platform::FakeWindowHost host;
  host.add("main");
  WindowSnapshot bad = snapshot(kOther);
  // One below the minimum height of 320.
  bad.height = 319;
  WindowSnapshot later = snapshot(kThird);
  ASSERT_EQ(subject(restore(host, {bad, later})), "ui.restoreSession");
  // The later session is valid, so its absence shows that restoring stopped at the bad one instead
  // of skipping it.
  EXPECT_FALSE(host.has(kThird));

  // A window the host cannot build also ends the restore with an error, even though its session is
  // valid.
  host.fail_build(std::string(kThird));
  EXPECT_FALSE(restore(host, {later}).ok());
}

}  // namespace
}  // namespace kimbet::session::desktop
