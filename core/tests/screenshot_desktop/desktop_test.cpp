// The desktop host on a virtual display of two monitors (x11/two_monitors): "left" 1000x600
// at (0, 0) and "right" 600x400 at (1000, 100). The toolkit's part is the in-memory window
// host and a shell that writes down what it is asked.
#include "screenshot/desktop/desktop.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <sstream>

#include "platform/clipboard.h"
#include "platform/window_host_fake.h"
#include "png/png.h"
#include "x11/painted.h"

// Xlib's headers come last: they make `Status` and `None` macros.
#include <X11/Xlib.h>
#include <X11/keysym.h>
// The suite names our own Status.
#undef Status

namespace kimbet::screenshot::desktop {
namespace {

namespace x11 = platform::x11;
using namespace std::chrono_literals;

// Stands in for the toolkit: events and save questions are written down as text, and the save
// panel's answer is set by the test.
class Shell final : public desktop::Shell {
 public:
  // Only a reference is kept, so the window host has to outlive the shell.
  explicit Shell(platform::WindowHost& windows) : windows_(windows) {}
  Status emit(std::string_view label, std::string_view event,
              const nlohmann::json& payload) override {
    std::lock_guard guard(lock_);
    // An event to a label without a window fails and is not written down, so `sent` holds only
    // what reached a window.
    if (!windows_.has(label)) return error::Error::io("no window labelled " + std::string(label));
    sent.push_back(fmt::format("{} {} {}", label, event, payload.dump()));
    return {};
  }
  Result<std::optional<std::filesystem::path>> choose_save(
      std::string_view name, const std::optional<std::filesystem::path>& folder) override {
    std::lock_guard guard(lock_);
    // A question without a folder to start in is written as "none".
    asked.push_back(fmt::format("{} in {}", name, folder ? folder->string() : "none"));
    return answer;
  }
  std::vector<std::string> sent;
  std::vector<std::string> asked;
  // While this is empty, choose_save answers as if the writer had cancelled.
  std::optional<std::filesystem::path> answer;

 private:
  platform::WindowHost& windows_;
  std::mutex lock_;
};

// The log's lines, waited for. A writer keeps them: an overlays' thread may write after
// its test ended.
class Lines : public std::enable_shared_from_this<Lines> {
 public:
  std::function<void(std::string_view)> writer() {
    // The function holds a shared pointer to the log, which keeps the lines and their lock alive
    // for as long as any thread can still write. This needs the object to be owned by a shared_ptr
    // already.
    return [self = shared_from_this()](std::string_view line) {
      std::lock_guard guard(self->lock_);
      self->lines_.emplace_back(line);
      self->changed_.notify_all();
    };
  }
  // Gives a copy made under the lock, so a test can search it while a thread goes on writing.
  std::vector<std::string> all() {
    std::lock_guard guard(lock_);
    return lines_;
  }
  // Whether a line holding `part` came within a generous while.
  bool wait_for(std::string_view part) {
    std::unique_lock guard(lock_);
    // The condition is tested before the first wait, so a line that has already come is found at
    // once. The 20 seconds pass only when the line never comes.
    return changed_.wait_for(guard, 20s, [&] {
      return std::ranges::any_of(
          lines_, [&](const std::string& line) { return line.find(part) != std::string::npos; });
    });
  }
  // Lets a test compare the lines of one call exactly, without those of the calls before it.
  void clear() {
    std::lock_guard guard(lock_);
    lines_.clear();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// Builds the desktop host from in-memory parts and a real X connection. Each test has its own
// folder, window host, clipboard, shell, service and log, joined by make().
class DesktopHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that go on at the same time in separate
    // folders.
    home_ = std::filesystem::temp_directory_path() /
            fmt::format("kimbet-desktop-{}-{}", ::getpid(),
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
  }
  // A case may leave a folder read-only: its owner is given it back first.
  void TearDown() override {
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all);
    // The iterator goes into a folder only on its next step, after the body has given the owner
    // access, so the contents can be reached. remove_all then needs write access in each folder to
    // empty it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
      if (entry.is_directory())
        std::filesystem::permissions(entry, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(home_);
  }

  // Without shortcuts the host has no way to register any. The patience is how long an overlay's
  // page may stay silent before the overlay is shown anyway; the default leaves a test time to act
  // first.
  std::shared_ptr<Desktop> make(std::unique_ptr<x11::Shortcuts> shortcuts = nullptr,
                                std::chrono::milliseconds patience = 1500ms) {
    auto desktop = std::make_shared<Desktop>(Parts{.windows = windows_,
                                                   .clipboard = clipboard_,
                                                   .shell = shell_,
                                                   .shortcuts = std::move(shortcuts),
                                                   .log = lines_->writer(),
                                                   .shots = shots_,
                                                   .home = home_,
                                                   .display = {},
                                                   .patience = patience});
    // The service must know this host, as it is otherwise still set to its in-memory one.
    shots_->set_host(desktop);
    return desktop;
  }
  // A capture of `generation` on screen with the two monitors.
  void on_screen(std::uint64_t generation) {
    // The overlays' thread compares the generation it was started for with the one set here, so a
    // test decides by this call whether that thread still shows anything.
    auto capture = shots_->capture.lock();
    *capture = Capture{.frames = {{kLeft, {}}, {kRight, {}}}, .generation = generation};
  }
  void point_at(int x, int y) {
    auto connection = x11::Connection::open().value();
    // With no source window and the root as the target, the coordinates are absolute on the whole
    // display, both monitors included.
    XWarpPointer(connection.display(), 0, connection.root(), 0, 0, 0, 0, x, y);
    // Waits until the server has handled the move, so that a pointer position asked for over
    // another connection is already the new one.
    XSync(connection.display(), False);
  }

  static constexpr Monitor kLeft{.x = 0, .y = 0, .width = 1000, .height = 600, .primary = true};
  // The right monitor starts 100 lower than the left one, so the strip above it belongs to no
  // monitor. The tests use that gap.
  static constexpr Monitor kRight{.x = 1000, .y = 100, .width = 600, .height = 400};
  std::filesystem::path home_;
  std::shared_ptr<platform::FakeWindowHost> windows_ = std::make_shared<platform::FakeWindowHost>();
  std::shared_ptr<platform::MemoryClipboard> clipboard_ =
      std::make_shared<platform::MemoryClipboard>();
  // The shell takes a reference to the window host, so windows_ has to be declared, and thus made,
  // before it.
  std::shared_ptr<Shell> shell_ = std::make_shared<Shell>(*windows_);
  std::shared_ptr<Shots> shots_ = std::make_shared<Shots>();
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

TEST_F(DesktopHost, CapturesEveryMonitorWithTheWindowsAndIsAlwaysPermitted) {
  // The connection has to stay open through the test: the X server destroys a client's windows
  // when its connection closes.
  const auto connection = x11::Connection::open().value();
  // The window reaches from x 900 to 1100 and so lies across the border between the monitors; it
  // must still be listed once with its position on the whole display.
  x11::testing::paint(connection, {.x = 900,
                                   .y = 150,
                                   .width = 200,
                                   .height = 100,
                                   .name = "Notes",
                                   .pid = 4242,
                                   .app = "Editor"});
  const auto desktop = make();
  EXPECT_EQ(desktop->permission(), Permission::Granted);
  // Asking for the permission shows no question here, but it does leave one line in the log.
  EXPECT_EQ(lines_->all(), std::vector<std::string>{"permission: preflight true"});

  const Captured captured = desktop->capture().value();
  ASSERT_EQ(captured.frames.size(), 2u);
  EXPECT_EQ(captured.frames[0].first.width, 1000);
  EXPECT_EQ(captured.frames[1].first.x, 1000);
  EXPECT_EQ(captured.frames[1].first.y, 100);
  EXPECT_EQ(captured.frames[1].first.scale, 1);
  // At a scale of 1 the picture has as many pixels as the monitor has units. The size is read from
  // the PNG bytes as well as from the frame, so the two cannot drift apart.
  for (const auto& [monitor, frame] : captured.frames) {
    const auto size = png::header(frame.png).value();
    EXPECT_EQ(size.width, monitor.width);
    EXPECT_EQ(size.height, monitor.height);
    EXPECT_EQ(frame.width, monitor.width);
  }
  ASSERT_FALSE(captured.windows.empty());
  // The windows come front to back, and the one painted last is in front.
  EXPECT_EQ(captured.windows.front().title, "Notes");
  EXPECT_EQ(captured.windows.front().app, "Editor");
  EXPECT_EQ(captured.windows.front().pid, 4242);
  EXPECT_EQ(captured.windows.front().x, 900);
}

TEST_F(DesktopHost, PrepareMakesTheOverlaysOnceAndTellsEachInOrder) {
  const auto desktop = make();
  const Monitor monitors[] = {kLeft, kRight};
  // 7 is the generation, which is sent to each overlay as the event's payload. The overlays are
  // named by the index of their monitor.
  ASSERT_TRUE(desktop->prepare(monitors, 7).ok());
  EXPECT_EQ(shell_->sent,
            (std::vector<std::string>{"shot-0 kimbet:shot 7", "shot-1 kimbet:shot 7"}));
  // An overlay is made hidden, so that it does not cover the screen before its page has the frame.
  EXPECT_FALSE(windows_->window("shot-1")->visible);
  EXPECT_TRUE(windows_->window("shot-1")->overlay);
  // The overlay goes to its monitor's own corner, not to the corner of the whole display.
  EXPECT_EQ(windows_->window("shot-1")->plan.position, (platform::Point{1000, 100}));
  const auto told = lines_->all();
  EXPECT_NE(std::ranges::find(told, "prepare 7: shot-0 told of the frame: Ok(())"), told.end());
  EXPECT_NE(std::ranges::find(told, "prepare 7: shot-1 told of the frame: Ok(())"), told.end());

  // The second capture has one monitor less. shot-0 must serve again, so the counts below stay at
  // one although prepare ran twice.
  ASSERT_TRUE(desktop->prepare(std::span(monitors, 1), 8).ok());
  const auto calls = windows_->calls();
  EXPECT_EQ(std::ranges::count(calls, "overlay shot-0"), 1);
  EXPECT_EQ(std::ranges::count(calls, "build shot-0"), 1);
  EXPECT_TRUE(lines_->wait_for("prepare: shot-0 reused"));
}

TEST_F(DesktopHost, NothingCapturedCoversTheMainMonitor) {
  // The size is in pixels: 2000 by 1200 at a scale of 2 is the 1000 by 600 that the overlay and
  // the log line give.
  windows_->set_monitors({{.x = 0, .y = 0, .width = 2000, .height = 1200, .scale = 2}});
  const auto desktop = make();
  // With no frames there is no monitor to go by, yet prepare succeeds and takes the main one from
  // the window host.
  ASSERT_TRUE(desktop->prepare({}, 3).ok());
  EXPECT_EQ(windows_->window("shot-0")->plan.width, 1000);
  EXPECT_TRUE(lines_->wait_for(
      "prepare 3: nothing captured, main monitor [Monitor { id: 0, x: 0, y: 0, width: 1000, "
      "height: 600, scale: 2, units: 1, primary: true }]"));
}

TEST_F(DesktopHost, AnOverlayWhosePageSaidNothingIsShownAfterThePatienceOnlyForItsCapture) {
  // The patience is cut to 20 ms so that the wait runs out at once.
  const auto desktop = make(nullptr, 20ms);
  const Monitor monitors[] = {kLeft, kRight};
  // Generation 7 must be on screen before prepare starts the wait, or the overlay would count as
  // belonging to an old capture.
  on_screen(7);
  ASSERT_TRUE(desktop->prepare(monitors, 7).ok());
  // The page of shot-1 reported in time.
  ASSERT_TRUE(windows_->show("shot-1").ok());
  // Showing happens on another thread, so the test waits for its line. The line about the silence
  // is written before it and can then be looked for without waiting.
  EXPECT_TRUE(lines_->wait_for("reveal shot-0: show Ok(())"));
  const auto lines = lines_->all();
  EXPECT_NE(std::ranges::find(lines, "prepare 7: shot-0 said nothing in 0.02 s, shown anyway"),
            lines.end());
  // shot-1 was already visible when the time ran out, so it is passed over without a word.
  EXPECT_EQ(
      std::ranges::count_if(
          lines, [](const std::string& l) { return l.find("shot-1 said") != std::string::npos; }),
      0);

  // A newer capture is on screen by the time the thread looks: nothing is shown for the old.
  ASSERT_TRUE(windows_->hide("shot-0").ok());
  // 9 is on screen before prepare runs for 8, so the wait for 8 finds another generation from the
  // start.
  on_screen(9);
  ASSERT_TRUE(desktop->prepare(monitors, 8).ok());
  ASSERT_TRUE(desktop->prepare(monitors, 9).ok());
  // The wait for 8 began before the one for 9, so the line for 9 gives it time to end before the
  // log is searched.
  EXPECT_TRUE(lines_->wait_for("prepare 9: shot-0 said nothing"));
  for (const std::string& line : lines_->all())
    EXPECT_FALSE(line.find("prepare 8: shot-0 said") != std::string::npos);
}

TEST_F(DesktopHost, RevealFocusesTheOverlayUnderThePointerOnly) {
  const auto desktop = make();
  const Monitor monitors[] = {kLeft, kRight};
  ASSERT_TRUE(desktop->prepare(monitors, 1).ok());
  // Each row puts the pointer somewhere and reveals one overlay, which is shown in every case and
  // focused only if the pointer is over its monitor. (1000, 50) lies on neither: the left monitor
  // ends before x 1000 and the right one begins at y 100. Monitor 0 is taken then, so that some
  // overlay has the focus.
  const struct {
    int x, y;
    std::size_t revealed;
    const char* line;
  } cases[] = {
      {1200, 200, 1,
       "reveal shot-1: show Ok(()), cursor (1200, 200) over monitor 1, set_focus Ok(()), now "
       "visible Ok(true) focused Ok(true)"},
      {1200, 200, 0,
       "reveal shot-0: show Ok(()), cursor (1200, 200) over monitor 1, set_focus not attempted, "
       "now visible Ok(true) focused Ok(false)"},
      // The right monitor's top edge is at 100; its left edge belongs to it, the left
      // monitor's right edge does not belong to the left one.
      {1000, 50, 0,
       "reveal shot-0: show Ok(()), cursor (1000, 50) over monitor 0, set_focus Ok(()), now "
       "visible Ok(true) focused Ok(true)"},
      {1000, 100, 1,
       "reveal shot-1: show Ok(()), cursor (1000, 100) over monitor 1, set_focus Ok(()), now "
       "visible Ok(true) focused Ok(true)"},
  };
  for (const auto& c : cases) {
    point_at(c.x, c.y);
    // Drops the lines of prepare and of the row before, as the next check compares the whole log
    // with one line.
    lines_->clear();
    desktop->reveal(c.revealed);
    EXPECT_EQ(lines_->all(), std::vector<std::string>{c.line});
  }
  lines_->clear();
  // An index without an overlay is only noted in the log; reveal has no result through which it
  // could fail.
  desktop->reveal(5);
  EXPECT_EQ(lines_->all(), std::vector<std::string>{"reveal shot-5: no such window"});
}

TEST_F(DesktopHost, HideHidesEveryOverlayAndNothingElse) {
  windows_->add("main");
  const auto desktop = make();
  // Called before any overlay exists: it has to be harmless, and its line counts 0.
  desktop->hide(true);
  const Monitor monitors[] = {kLeft, kRight};
  ASSERT_TRUE(desktop->prepare(monitors, 1).ok());
  desktop->reveal(0);
  desktop->reveal(1);
  desktop->hide(false);
  EXPECT_FALSE(windows_->window("shot-0")->visible);
  EXPECT_FALSE(windows_->window("shot-1")->visible);
  // Only the overlays are hidden; a window with another label stays visible.
  EXPECT_TRUE(windows_->window("main")->visible);
  const auto lines = lines_->all();
  // The flag is only logged here, once as true and once as false, and the overlays are counted in
  // the same line.
  EXPECT_EQ(lines.front(), "hide 0 overlay(s), returning to the previous application true");
  EXPECT_EQ(lines.back(), "hide 2 overlay(s), returning to the previous application false");
}

TEST_F(DesktopHost, CopyPutsThePicturesPixelsOnTheClipboard) {
  const auto desktop = make();
  // One pixel is four bytes: red, green, blue and alpha.
  const platform::Picture held{1, 1, std::string("\x01\x02\x03\xff", 4)};
  clipboard_->hold(held);
  // The bytes are decoded before the clipboard is touched, so a refused picture leaves what was
  // held there.
  const auto refused = desktop->copy("not a picture");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(error::Kind::Invalid));
  EXPECT_EQ(clipboard_->held(), held);

  // The second pixel has an alpha of 0x80, so the check also shows that the transparency and
  // colour survive the way through PNG unchanged.
  const platform::Picture picture{2, 1, std::string("\x10\x20\x30\xff\x40\x50\x60\x80", 8)};
  ASSERT_TRUE(desktop->copy(png::encode(picture).value()).ok());
  EXPECT_EQ(clipboard_->held(), picture);
  // The picture is the same as before, so only the clipboard can be the cause of this failure,
  // which copy must pass on.
  clipboard_->refuse_writes("the clipboard is held by another party");
  EXPECT_FALSE(desktop->copy(png::encode(picture).value()).ok());
}

// Reads the bytes as they are; a file that does not open gives an empty string.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  return read.str();
}

TEST_F(DesktopHost, SaveAsksInTheDesktopFolderAndReplacesWholeOrNotAtAll) {
  const auto desktop = make();
  // The shell has no answer yet, which is a cancelled panel: the result is a success without a
  // path. The panel is still asked to start in the Desktop folder.
  EXPECT_EQ(desktop->save("png", "Screenshot.png").value(), std::nullopt);
  EXPECT_EQ(shell_->asked,
            std::vector<std::string>{"Screenshot.png in " + (home_ / "Desktop").string()});

  const auto target = home_ / "shot.png";
  // The old file is longer than the new bytes, so any part of it left behind the new contents
  // would show in the comparison.
  std::ofstream(target) << "an older picture, longer than the new one";
  shell_->answer = target;
  EXPECT_EQ(desktop->save("\x89PNG new", "x.png").value(), target);
  EXPECT_EQ(contents(target), "\x89PNG new");

  // A folder that cannot take the file: read-only, or (for a root that writes anywhere)
  // gone since the writer chose it.
  const auto locked = home_ / "locked";
  std::filesystem::create_directories(locked);
  std::ofstream(locked / "kept.png") << "kept";
  // Read and execute without write: the file inside can still be read, but no file can be made or
  // replaced in the folder.
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root may write whatever the mode says, so the real right is asked for, and the read-only case
  // is skipped where it would not fail.
  const bool writable = ::access(locked.c_str(), W_OK) == 0;
  for (const auto& path : {locked / "kept.png", home_ / "gone" / "shot.png"}) {
    if (writable && path.parent_path() == locked) continue;
    shell_->answer = path;
    const auto failed = desktop->save("\x89PNG new", "x.png");
    ASSERT_FALSE(failed.ok()) << path;
    // The failure has to be a message that can be translated, with the operation given as a label
    // key, the path as chosen and the system's own reason as the detail.
    ASSERT_TRUE(failed.error().is(error::Kind::Localized));
    const messages::Message& message = *failed.error().message();
    EXPECT_EQ(message.key(), "backend.ioFailure");
    EXPECT_EQ(message.labels().at("operation"), "ui.save");
    EXPECT_EQ(message.values().at("path"), path.string());
    EXPECT_FALSE(message.values().at("detail").empty());
  }
  EXPECT_EQ(contents(locked / "kept.png"), "kept");
  // One entry means that the failed save left no partial or temporary file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);
  // A folder that vanished after the choice is not made again by the save.
  EXPECT_FALSE(std::filesystem::exists(home_ / "gone"));
}

TEST_F(DesktopHost, DeliverBringsTheWindowForwardThenTellsIt) {
  // The window starts minimized, so all three steps are needed to bring it forward.
  windows_->add("main", 800, 600, /*minimized=*/true);
  const auto desktop = make();
  // A label without a window gives no call and no event, and must not stop the next delivery.
  desktop->deliver("window-gone");
  desktop->deliver("main");
  // The order matters: a window has to be restored and visible before it can take the focus.
  EXPECT_EQ(windows_->calls(),
            (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_EQ(windows_->focused(), "main");
  // The payload is null: the event only tells the window that something waits and carries no
  // picture.
  EXPECT_EQ(shell_->sent, std::vector<std::string>{"main kimbet:screenshot null"});
}

TEST_F(DesktopHost, AShortcutAnotherProgramHoldsIsNotRegistered) {
  // The key is held over a separate connection, because the X server refuses a grab only when
  // another client already has the same key and modifiers.
  const auto other = x11::Connection::open().value();
  Display* display = other.display();
  XGrabKey(display, XKeysymToKeycode(display, XK_F9), ControlMask, other.root(), True,
           GrabModeAsync, GrabModeAsync);
  // Sends the grab and waits for the server, so it is in force before the host tries the same key.
  XSync(display, False);
  const auto desktop = make(x11::Shortcuts::open([](const std::string&) {}).value());
  EXPECT_FALSE(desktop->register_shortcut("Control+F9").ok());
  // Giving up a shortcut that was never registered must be harmless.
  desktop->unregister_shortcut("Control+F9");
  // Control+Alt+F9 differs from the held grab in its modifiers and is free, so the refusal above
  // belongs to the combination and not to the F9 key.
  EXPECT_TRUE(desktop->register_shortcut("Control+Alt+F9").ok());
  desktop->unregister_shortcut("Control+Alt+F9");

  const auto without = make();
  // The same text was accepted a moment ago, so the refusal comes from the host having no
  // shortcuts part, and it is an error and not a silent success.
  const auto refused = without->register_shortcut("Control+Alt+F9");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().is(error::Kind::Io));
}

}  // namespace
}  // namespace kimbet::screenshot::desktop
