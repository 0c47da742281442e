// The screenshot requests through commands::execute on the in-process host: a capture from
// its start to its end, the deliveries, the shortcut and the diagnostic log.

#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/fixture.h"
#include "commands/windows.h"
#include "screenshot/memory.h"
#include "screenshot_requests/requests.h"
#include "support/base64.h"

namespace kimbet::commands::testing {
namespace {

using screenshot::memory::Memory;
using screenshot::memory::Settings;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// A PNG file of one pixel.
constexpr std::string_view kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg"
    "==";

// A display of 1440 by 900 at scale 2 has a frame of 2880 by 1800 pixels. The id is 4 although it
// is the first display, so a test would notice if the id were used where requests give the
// position, 0.
const screenshot::Shot kDisplay{{.id = 4,
                                 .x = 0,
                                 .y = 0,
                                 .width = 1440,
                                 .height = 900,
                                 .scale = 2,
                                 .units = 1,
                                 .primary = true},
                                {"frame-bytes", 2880, 1800}};

// The picture is passed as base64 text and sent on unchecked, so tests can also hand in broken
// ones.
std::string finish(std::string_view output, std::string_view png, std::string_view name = "s.png") {
  return text_of({{"type", "screenshotFinish"}, {"output", output}, {"png", png}, {"name", name}});
}

// The same refusal answers a picture that is no PNG and a finish that finds no capture on screen.
std::string bad_picture() {
  return R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.imageData"}}})";
}

class ScreenshotRequests : public EngineTest {
 protected:
  // Installs an in-process host with these settings and answers it, for its record.
  std::shared_ptr<Memory> install(Settings settings = {}) {
    // The engine and the test share the host, so what the engine does shows up in the record the
    // test holds. Installing another host leaves a capture that is under way as it is.
    auto memory = std::make_shared<Memory>(std::move(settings));
    engine->shots.set_host(memory);
    return memory;
  }
  // The log's messages, each line checked for its time and stripped of it.
  std::vector<std::string> log() {
    // Times differ from run to run, so each line's stamp is only checked for its form and then cut
    // off. The file is read whole on every call, so lines from earlier steps come back too.
    static const std::regex kTime(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z )");
    std::vector<std::string> out;
    std::istringstream text(kimbet::testing::take(engine->data / "screenshot.log"));
    for (std::string line; std::getline(text, line);) {
      std::smatch time;
      EXPECT_TRUE(std::regex_search(line, time, kTime)) << line;
      out.push_back(time.suffix());
    }
    return out;
  }
  bool on_screen() {
    // Asks the engine and not the host: the capture is the engine's state and outlives a change of
    // host.
    return engine->shots.capture.with([](const auto& capture) { return capture.has_value(); });
  }
};

// Without displays a start is still a full capture: it takes number 1, prepares the overlays and
// stays on screen.
TEST_F(ScreenshotRequests, TheDefaultHostCapturesNoDisplay) {
  EXPECT_EQ(answer("main", R"({"type":"screenshotStart"})"),
            R"({"generation":1,"monitors":[],"permission":"granted"})");
  // No host was installed here, so the engine's own default is the in-process one and has a record
  // to look at.
  const auto record = engine->shots.memory()->record();
  EXPECT_EQ(record.captures, 1u);
  EXPECT_EQ(record.prepared, std::vector<std::uint64_t>{1});
  // An overlay for a monitor outside the capture gets an answer without frame and sizes. It still
  // learns the generation and the permission.
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotFrame","monitor":0})"),
            R"({"generation":1,"insert":false,"permission":"granted"})");
  const auto lines = log();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::MatchesRegex("start 1 from main: origin main, permission "
                                                "Granted, 0 monitor\\(s\\) \\[\\], 0 "
                                                "window\\(s\\), captured in [0-9]+ ms"));
  EXPECT_EQ(lines[1], "start 1: overlays prepared and told");
  EXPECT_EQ(lines[2], "describe monitor 0: not in capture 1 (permission Granted, 0 monitor(s))");
}

TEST_F(ScreenshotRequests, AnOverlayIsDescribedAndShown) {
  // The second window starts at x 5000, far right of a display 1440 wide. It counts among the two
  // captured windows in the log but is missing from the overlay's list.
  const auto memory = install(
      {.windows = {{.title = "Editor",
                    .app = "vim",
                    .x = 100,
                    .y = 50,
                    .width = 40,
                    .height = 20,
                    .number = 3,
                    .pid = 1},
                   {.title = "Off screen", .app = "x", .x = 5000, .width = 10, .height = 10}},
       .frame = kDisplay});
  EXPECT_EQ(answer("main", R"({"type":"screenshotStart"})"),
            R"({"generation":1,"monitors":[{"height":900.0,"id":4,"primary":true,"scale":2.0,)"
            R"("units":1.0,"width":1440.0,"x":0.0,"y":0.0}],"permission":"granted"})");
  // A frame is named by the capture's number and the monitor's position, here capture 1 and
  // monitor 0.
  EXPECT_EQ(engine->shots.frame("1-0"), "frame-bytes");
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotFrame","monitor":0})"),
            R"({"frame":"1-0","generation":1,"height":900.0,"insert":false,"permission":"granted",)"
            R"("pixelHeight":1800,"pixelWidth":2880,"scale":2.0,"width":1440.0,"windows":[{"app":)"
            R"("vim","height":20.0,"title":"Editor","width":40.0,"x":100.0,"y":50.0}]})");
  // Only one display was captured, so position 1 is answered as a monitor that is not in the
  // capture.
  EXPECT_EQ(answer("shot-1", R"({"type":"screenshotFrame","monitor":1})"),
            R"({"generation":1,"insert":false,"permission":"granted"})");
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotShown","monitor":0})"), "null");
  // The overlay is revealed only when its page reports itself shown; describing it did not reveal
  // anything.
  EXPECT_EQ(memory->record().reveals, std::vector<std::size_t>{0});
  EXPECT_EQ(answer("main", R"({"type":"screenshotCancel"})"), "null");
  // After the cancel the same requests answer null without an error. An overlay that reports late
  // must not be revealed again, and the frame's bytes are gone as well.
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotFrame","monitor":0})"), "null");
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotShown","monitor":0})"), "null");
  EXPECT_EQ(memory->record().reveals, std::vector<std::size_t>{0});
  EXPECT_EQ(engine->shots.frame("1-0"), std::nullopt);
  const auto lines = log();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_THAT(lines[0], ::testing::MatchesRegex(
                            "start 1 from main: origin main, permission Granted, 1 monitor\\(s\\) "
                            "\\[\\(0, 0\\) 1440×900 scale 2 units 1 frame 2880×1800 11 bytes\\], "
                            "2 window\\(s\\), captured in [0-9]+ ms"));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{
                "start 1: overlays prepared and told",
                "describe monitor 0: found in capture 1, frame 2880×1800, insert false",
                "describe monitor 1: not in capture 1 (permission Granted, 1 monitor(s))",
                "shown monitor 0: capture under way true",
                "cancel",
                "describe monitor 0: no capture under way",
                "shown monitor 0: capture under way false",
            }));
}

TEST_F(ScreenshotRequests, NumbersThatAreNotFiniteAreNull) {
  screenshot::Shot odd = kDisplay;
  // JSON has no way to write NaN or infinity, so such numbers must reach the page as null. Zero is
  // finite and stays 0.0.
  odd.first.units = 0;
  odd.first.scale = std::numeric_limits<double>::quiet_NaN();
  odd.first.x = 1.5;
  install({.frame = odd});
  const auto started = reply("main", R"({"type":"screenshotStart"})");
  EXPECT_EQ(started["monitors"][0]["scale"], nullptr);
  EXPECT_EQ(started["monitors"][0]["units"], 0.0);
  // In the overlay's description the width and height are null as well as the scale, although the
  // display's own width and height are ordinary numbers.
  const auto described = reply("shot-0", R"({"type":"screenshotFrame","monitor":0})");
  EXPECT_EQ(described["width"], nullptr);
  EXPECT_EQ(described["height"], nullptr);
  EXPECT_EQ(described["scale"], nullptr);
  // The log is not bound by JSON and writes the scale as nan. Whole coordinates appear without a
  // decimal point, while 1.5 keeps its fraction.
  EXPECT_THAT(log()[0], ::testing::HasSubstr("[(1.5, 0) 1440×900 scale nan units 0 frame"));
}

// A denied permission is no error: the start takes a number and the overlays can ask for their
// description, which tells them of the refusal.
TEST_F(ScreenshotRequests, PermissionDeniedIsACaptureWithoutDisplays) {
  const auto memory = install({.frame = kDisplay, .permission = screenshot::Permission::Denied});
  EXPECT_EQ(answer("main", R"({"type":"screenshotStart"})"),
            R"({"generation":1,"monitors":[],"permission":"denied"})");
  // The host has a display to offer but is never asked for it, since the permission is looked at
  // first.
  EXPECT_EQ(memory->record().captures, 0u);
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotFrame","monitor":0})"),
            R"({"generation":1,"insert":false,"permission":"denied"})");
  // Nothing to open here: the capture ends, and nothing is opened.
  EXPECT_EQ(answer("shot-0", R"({"type":"screenshotSettings"})"), "null");
  EXPECT_FALSE(on_screen());
  // Leaving for the settings hides the overlays once, with the focus given back.
  EXPECT_EQ(memory->record().hides, std::vector<bool>{true});
  EXPECT_TRUE(opener->calls().empty());
}

TEST_F(ScreenshotRequests, ASecondStartAnswersTheCaptureOnScreen) {
  const auto memory = install({.frame = kDisplay});
  const auto first = reply("main", R"({"type":"screenshotStart"})");
  // The second window receives the very same reply, number included, and no new picture is taken.
  // The first capture goes on undisturbed.
  EXPECT_EQ(reply("window-2", R"({"type":"screenshotStart"})"), first);
  EXPECT_EQ(memory->record().captures, 1u);
  EXPECT_EQ(log().back(), "start from window-2: capture 1 is already on screen");
  reply("main", R"({"type":"screenshotCancel"})");
  // Numbers are not used again after a cancel, so a frame name of the old capture cannot match the
  // new one.
  EXPECT_EQ(reply("main", R"({"type":"screenshotStart"})")["generation"], 2);
}

// A host whose pictures or overlays fail, over the in-process one.
class Failing : public screenshot::Host {
 public:
  // Picks the step that fails. A capture failure comes before any overlay is prepared, a prepare
  // failure after the display was already captured.
  enum class Step { Capture, Prepare };
  explicit Failing(Step step) : step_(step) {}
  screenshot::Permission permission() override { return memory.permission(); }
  Result<screenshot::Captured> capture() override {
    if (step_ == Step::Capture) return error::Error::io("no display");
    // One display and no windows, so that a start can get as far as preparing the overlays.
    return screenshot::Captured{{kDisplay}, {}};
  }
  Status prepare(std::span<const screenshot::Monitor>, std::uint64_t) override {
    if (step_ == Step::Prepare) return error::Error::io("no overlay");
    return {};
  }
  // From here on calls go to the in-process host, so their effects can still be read from its
  // record.
  void reveal(std::size_t monitor) override { memory.reveal(monitor); }
  void hide(bool return_focus) override { memory.hide(return_focus); }
  Status copy(std::string_view png) override { return memory.copy(png); }
  Result<std::optional<std::filesystem::path>> save(std::string_view png,
                                                    std::string_view name) override {
    return memory.save(png, name);
  }
  void deliver(std::string_view window) override { memory.deliver(window); }
  Status register_shortcut(std::string_view accelerator) override {
    return memory.register_shortcut(accelerator);
  }
  void unregister_shortcut(std::string_view accelerator) override {
    memory.unregister_shortcut(accelerator);
  }
  // Public, so that a test can read the record of what was passed on.
  Memory memory;

 private:
  Step step_;
};

TEST_F(ScreenshotRequests, AFailedStartLeavesNoCaptureAndUsesItsNumber) {
  // The cases depend on their order: the failed start 1 uses up its number, so the next one is
  // logged as start 2 and the good start after the loop gets 3.
  const struct {
    Failing::Step step;
    std::string error;
    std::string line;  // a pattern: the time taken varies
  } cases[] = {
      {Failing::Step::Capture, R"({"code":"Io","message":"no display"})",
       "start 1 from main: capture failed after [0-9]+ ms: no display"},
      {Failing::Step::Prepare, R"({"code":"Io","message":"no overlay"})",
       "start 2: preparing the overlays failed: no overlay"},
  };
  for (const auto& c : cases) {
    // Replacing the host is enough to go on, because the failed start before it left no capture
    // behind.
    engine->shots.set_host(std::make_shared<Failing>(c.step));
    EXPECT_EQ(answer("main", R"({"type":"screenshotStart"})"), c.error);
    EXPECT_FALSE(on_screen());
    EXPECT_THAT(log().back(), ::testing::MatchesRegex(c.line));
  }
  install();
  EXPECT_EQ(reply("main", R"({"type":"screenshotStart"})")["generation"], 3);
}

TEST_F(ScreenshotRequests, FinishSendsThePictureWhereTheOutputSays) {
  // The decoded bytes, for comparison with the file that the save writes.
  const std::string png = *support::base64_decode(kPng);
  const auto folder = scratch / "pictures";
  // Each case gives the host's settings, the reply, whether the focus returns, who is told of a
  // delivery, and what the main window finds when it takes. A save without a folder answers a null
  // path and is no failure. A save that fails still ends the capture, and its error waits for the
  // window that asked.
  const struct {
    const char* output;
    Settings settings;
    std::string reply;
    bool return_focus;
    std::vector<std::string> delivered;
    std::string taken;
  } cases[] = {
      {"clipboard", {}, R"({"output":"clipboard"})", true, {}, R"({"failures":[],"pictures":[]})"},
      {"file",
       {},
       R"({"output":"file","path":null})",
       false,
       {},
       R"({"failures":[],"pictures":[]})"},
      {"file",
       {.folder = folder},
       text_of({{"output", "file"}, {"path", (folder / "s.png").string()}}),
       false,
       {},
       R"({"failures":[],"pictures":[]})"},
      {"file",
       {.full = true},
       R"({"failed":true,"output":"file","window":"main"})",
       false,
       {"main"},
       R"({"failures":[{"code":"Io","message":"No space left on device"}],"pictures":[]})"},
      {"insert",
       {},
       R"({"output":"insert","window":"main"})",
       false,
       {"main"},
       text_of({{"failures", nlohmann::json::array()}, {"pictures", {kPng}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // A fresh host for each case, so the record holds only what this finish did.
    const auto memory = install(c.settings);
    reply("main", R"({"type":"screenshotStart"})");
    EXPECT_EQ(answer("shot-0", finish(c.output, kPng)), c.reply);
    EXPECT_FALSE(on_screen());
    // The overlays are hidden exactly once. Of these outputs only the clipboard gives the focus
    // back.
    EXPECT_EQ(memory->record().hides, std::vector<bool>{c.return_focus});
    EXPECT_EQ(memory->record().delivered, c.delivered);
    // The overlay sent the picture but gets nothing from a take, as deliveries wait for the window
    // the capture started from.
    EXPECT_EQ(answer("shot-0", R"({"type":"screenshotTake"})"), R"({"failures":[],"pictures":[]})");
    EXPECT_EQ(answer("main", R"({"type":"screenshotTake"})"), c.taken);
    // The log counts the text as it was sent: 96 characters of base64, which hold 70 bytes.
    EXPECT_EQ(log().back(), "finish " +
                                std::string(c.output == std::string("clipboard") ? "Clipboard"
                                            : c.output == std::string("file")    ? "File"
                                                                                 : "Insert") +
                                ": 96 base64 bytes, " + c.reply);
  }
  // The file holds the decoded picture and not the base64 text, under the name the request gave.
  EXPECT_EQ(kimbet::testing::take(folder / "s.png"), png);
}

TEST_F(ScreenshotRequests, AFailedCopyLeavesTheCaptureForAnotherTry) {
  // The step given to Failing plays no part here, since this host is never asked for a capture. It
  // takes over after the start and only refuses the copy.
  struct Refusing : Failing {
    Refusing() : Failing(Step::Capture) {}
    Status copy(std::string_view) override { return error::Error::io("clipboard gone"); }
  };
  const auto refusing = std::make_shared<Refusing>();
  install({.frame = kDisplay});
  reply("main", R"({"type":"screenshotStart"})");
  // The host is changed in the middle of the capture. The finish then fails in the copy, with the
  // capture already on screen.
  engine->shots.set_host(refusing);
  EXPECT_EQ(answer("shot-0", finish("clipboard", kPng)),
            R"({"code":"Io","message":"clipboard gone"})");
  // The capture must outlast the failed copy, so that the user can send the same picture again or
  // choose another output.
  EXPECT_TRUE(on_screen());
  EXPECT_EQ(log().back(), "finish Clipboard: 96 base64 bytes, failed: clipboard gone");
  // A working host now lets the same capture finish, without a new start.
  install();
  EXPECT_EQ(answer("shot-0", finish("clipboard", kPng)), R"({"output":"clipboard"})");
  // The capture is over: the same picture again finds none.
  EXPECT_EQ(answer("shot-0", finish("clipboard", kPng)), bad_picture());
}

TEST_F(ScreenshotRequests, FinishRefusesWhatIsNoPngInStrictBase64) {
  reply("main", R"({"type":"screenshotStart"})");
  const std::string limit =
      R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
      R"("backend.imageData"},"values":{"limit":"64 MiB"}}})";
  // Correct base64 of a file with another signature, so it is refused for its content and not for
  // its encoding.
  const std::string jpeg = support::base64_encode("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01");
  const std::string kPngText(kPng);
  // The limit is on the length of the text: 67108864 characters pass it and 67108865 do not. The
  // signature cut short has 7 of a PNG's 8 bytes. The padding in the middle replaces two
  // characters, so the length stays at 96 and only the place of the padding is wrong.
  const struct {
    const char* name;
    std::string png;
    std::string error;
  } cases[] = {
      {"one byte over 64 MiB", std::string(67108865, 'A'), limit},
      // Exactly 64 MiB passes the length and decodes, to bytes that are no PNG.
      {"64 MiB of zeros", std::string(67108864, 'A'), bad_picture()},
      {"empty", "", bad_picture()},
      {"a JPEG", jpeg, bad_picture()},
      {"the signature cut short", support::base64_encode("\x89PNG\r\n\x1a"), bad_picture()},
      {"a blank inside", kPngText.substr(0, 8) + " " + kPngText.substr(8), bad_picture()},
      {"a line break at the end", kPngText + "\n", bad_picture()},
      {"padding left off", kPngText.substr(0, kPngText.size() - 2), bad_picture()},
      {"padding in the middle", kPngText.substr(0, 8) + "==" + kPngText.substr(10), bad_picture()},
      {"the URL-safe alphabet", "iVBORw0KGgo-_AAA", bad_picture()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer("shot-0", finish("insert", c.png)), c.error) << c.name;
    // A refused picture leaves the capture on screen, which is why one start serves all the cases.
    EXPECT_TRUE(on_screen()) << c.name;
  }
  // Refused pictures are logged with their length and the reason, never with their content. Only
  // two of the lines are looked for among the others.
  EXPECT_THAT(log(), IsSupersetOf({
                         "finish Insert: 67108865 base64 bytes, failed: backend.limit limit=64 MiB",
                         "finish Insert: 0 base64 bytes, failed: backend.invalid",
                     }));
  reply("main", R"({"type":"screenshotCancel"})");
  // With the capture cancelled even a good picture is refused, and it reaches no window.
  EXPECT_EQ(answer("shot-0", finish("insert", kPng)), bad_picture());
  EXPECT_TRUE(engine->shots.memory()->record().delivered.empty());
}

TEST_F(ScreenshotRequests, TheCaptureBelongsToTheWindowThatAsked) {
  const std::string second = "window-2";
  // Makes window-2 the last focused document window, which a capture started from an overlay falls
  // back to.
  engine->coordinator.with([&](auto& coordinator) {
    coordinator.focus(second);
    return 0;
  });
  const auto memory = install({.frame = kDisplay});
  // From an overlay, the last focused document window; from a window, that window.
  const struct {
    std::string requester;
    std::string target;
  } cases[] = {{"shot-1", second}, {"main", "main"}, {"", ""}};
  // Each finish ends its capture, so the next case starts a new one. The third start comes without
  // a window name, and its target stays empty instead of falling back to the focused window.
  for (const auto& c : cases) {
    reply(c.requester, R"({"type":"screenshotStart"})");
    EXPECT_EQ(reply("shot-0", finish("insert", kPng))["window"], c.target) << c.requester;
  }
  EXPECT_EQ(memory->record().delivered, (std::vector<std::string>{second, "main", ""}));
  // Window-2 never asked for a capture itself, but the picture started from the overlay waits for
  // it.
  EXPECT_EQ(answer(second, R"({"type":"screenshotTake"})"),
            text_of({{"failures", nlohmann::json::array()}, {"pictures", {kPng}}}));
  EXPECT_THAT(log(), IsSupersetOf({::testing::StartsWith("start 1 from shot-1: origin window-2,"),
                                   ::testing::StartsWith("start 3 from : origin , ")}));
}

// Whether insert is offered is worked out anew for each description, so a document opened during
// the capture changes the answer from false to true.
TEST_F(ScreenshotRequests, InsertIsOfferedWhenTheCapturesWindowHoldsADocument) {
  reply("main", R"({"type":"screenshotStart"})");
  EXPECT_EQ(reply("shot-0", R"({"type":"screenshotFrame","monitor":0})")["insert"], false);
  untitled("main", "text");
  EXPECT_EQ(reply("shot-0", R"({"type":"screenshotFrame","monitor":0})")["insert"], true);
  reply("main", R"({"type":"screenshotCancel"})");
  untitled("window-2", "text");
  // This capture has no window of its own. That main and window-2 hold documents does not count
  // for it.
  reply("", R"({"type":"screenshotStart"})");
  EXPECT_EQ(reply("shot-0", R"({"type":"screenshotFrame","monitor":0})")["insert"], false);
}

TEST_F(ScreenshotRequests, PicturesWaitForTheirWindowInOrder) {
  // The second picture is only a PNG signature followed by a word. That is enough for finish,
  // which accepts it without reading an image from it.
  for (const std::string& png : std::vector<std::string>{
           std::string(kPng), support::base64_encode("\x89PNG\r\n\x1a\nsecond")}) {
    reply("main", R"({"type":"screenshotStart"})");
    reply("shot-0", finish("insert", png));
  }
  // Asking from another window neither returns the pictures nor uses them up.
  EXPECT_EQ(answer("window-2", R"({"type":"screenshotTake"})"), R"({"failures":[],"pictures":[]})");
  // Both pictures come in one take, in the order they were finished, and the take empties the
  // queue.
  EXPECT_EQ(reply("main", R"({"type":"screenshotTake"})")["pictures"],
            nlohmann::json::array({kPng, support::base64_encode("\x89PNG\r\n\x1a\nsecond")}));
  EXPECT_EQ(answer("main", R"({"type":"screenshotTake"})"), R"({"failures":[],"pictures":[]})");
}

// The pictures waiting for all windows hold a bounded amount: an insert past it is refused
// with the size limit and leaves its capture on screen for another output; a take makes
// room again.
TEST_F(ScreenshotRequests, WaitingPicturesHoldABoundedAmountTogether) {
  EXPECT_EQ(screenshot::kMostWaitingPictures, 67'108'864U) << "64 MiB";
  // Lowered to 2097152 bytes, so the test needs no pictures of many megabytes. The default is
  // checked on the line above.
  engine->shots.set_waiting_limit(2 << 20);
  // A little over 1 MiB of PNG each: two do not fit in 2 MiB.
  const std::string picture =
      support::base64_encode(std::string("\x89PNG\r\n\x1a\n") + std::string(1 << 20, 'x'));
  // Each picture has 8 + 1048576 bytes, so two come to 2097168, just 16 over the limit, while one
  // alone fits well.
  reply("main", R"({"type":"screenshotStart"})");
  reply("shot-0", finish("insert", picture));
  reply("window-2", R"({"type":"screenshotStart"})");
  // Window-2 has nothing waiting yet and is still refused, because the amount is counted over all
  // windows together.
  EXPECT_EQ(answer("shot-0", finish("insert", picture)),
            R"({"code":"Localized","message":{"key":"backend.limit","labels":{"subject":)"
            R"("backend.imageData"},"values":{"limit":"2 MiB"}}})");
  EXPECT_TRUE(on_screen());
  EXPECT_EQ(answer("window-2", R"({"type":"screenshotTake"})"), R"({"failures":[],"pictures":[]})");
  // The take hands over main's only picture, and its bytes no longer count against the limit.
  EXPECT_EQ(reply("main", R"({"type":"screenshotTake"})")["pictures"].size(), 1U);
  // The very same finish now succeeds, on the capture that the refusal left on screen.
  EXPECT_EQ(reply("shot-0", finish("insert", picture))["window"], "window-2");
  EXPECT_EQ(reply("window-2", R"({"type":"screenshotTake"})")["pictures"],
            nlohmann::json::array({picture}));
}

// A window that is gone never takes what waits for it: closing it drops it.
TEST_F(ScreenshotRequests, ClosingAWindowDropsItsDeliveries) {
  // On a full disk the file output fails, so window-2 collects both kinds of delivery: a waiting
  // picture from the insert and a waiting failure from the save.
  const auto memory = install({.full = true});
  for (const char* output : {"insert", "file"}) {
    reply("window-2", R"({"type":"screenshotStart"})");
    reply("shot-0", finish(output, kPng));
  }
  // One more picture for main, to show that closing window-2 drops its own deliveries and no
  // others.
  reply("main", R"({"type":"screenshotStart"})");
  reply("shot-0", finish("insert", kPng));
  EXPECT_EQ(answer("window-2", R"({"type":"windowClosed"})"), "null");
  EXPECT_EQ(answer("window-2", R"({"type":"screenshotTake"})"), R"({"failures":[],"pictures":[]})");
  EXPECT_EQ(reply("main", R"({"type":"screenshotTake"})")["pictures"].size(), 1u);
}

TEST_F(ScreenshotRequests, ClosingTheLastDocumentWindowEndsTheCapture) {
  host->add("main");
  host->add("window-2");
  // An overlay is a window of the host too, but it must not count as a document window that keeps
  // the capture alive.
  host->add("shot-0");
  reply("main", R"({"type":"screenshotStart"})");
  // Main is still open after this, so the capture and its overlay stay.
  ASSERT_TRUE(close_window(engine, "window-2", false).ok());
  EXPECT_TRUE(on_screen());
  EXPECT_TRUE(host->has("shot-0"));
  // With the last document window gone nobody is left to receive the picture, so the capture is
  // cancelled and the overlay is closed along with it.
  ASSERT_TRUE(close_window(engine, "main", false).ok());
  EXPECT_FALSE(on_screen());
  EXPECT_FALSE(host->has("shot-0"));
  EXPECT_EQ(engine->shots.memory()->record().hides, std::vector<bool>{true});
  EXPECT_EQ(log().back(), "cancel");
}

TEST_F(ScreenshotRequests, TheShortcutTogglesACapture) {
  const auto memory = install({.frame = kDisplay});
  // A toggle answers the new capture when it opens one and an empty value when it closes one. It
  // fails only through the outer result.
  const auto opened = screenshot::toggle(*engine);
  ASSERT_TRUE(opened.ok());
  ASSERT_TRUE(opened->has_value());
  EXPECT_EQ((*opened)->generation, 1u);
  EXPECT_TRUE(on_screen());
  const auto closed = screenshot::toggle(*engine);
  ASSERT_TRUE(closed.ok());
  EXPECT_FALSE(closed->has_value());
  EXPECT_FALSE(on_screen());
  EXPECT_EQ(memory->record().hides, std::vector<bool>{true});
  const auto lines = log();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "toggle: starting a capture");
  // The shortcut comes from no window, so the log names the hotkey as the requester while the
  // capture's origin is main.
  EXPECT_THAT(lines[1], ::testing::StartsWith("start 1 from the hotkey: origin main,"));
  EXPECT_EQ(lines[2], "start 1: overlays prepared and told");
  EXPECT_EQ(lines[3], "toggle: a capture is on screen, closing it");
  EXPECT_EQ(lines[4], "cancel");
}

std::string shortcut(std::string_view accelerator) {
  return text_of({{"type", "screenshotShortcut"}, {"accelerator", accelerator}});
}

TEST_F(ScreenshotRequests, TheShortcutIsRegisteredOnceAndLetGoWhileRecorded) {
  // Alt+K counts as held by another program, so registering it fails.
  const auto memory = install({.taken = {"Alt+K"}});
  const std::string hold = R"({"type":"screenshotShortcutHold"})";
  // The steps build on each other. Asking again for the registered shortcut does nothing and logs
  // nothing, but a refused one is tried and logged each time. Asking for Alt+K lets go of
  // Control+Alt+S first, and its refusal does not bring the old one back. A hold writes a line
  // only if there was a shortcut to let go.
  const struct {
    std::string request;
    std::string reply;
    std::vector<std::string> registered;
    std::optional<std::string> line;  // the log's new line, if any
  } steps[] = {
      {shortcut("Control+Alt+S"),
       R"({"registered":true})",
       {"Control+Alt+S"},
       "shortcut Control+Alt+S: registered"},
      {shortcut("Control+Alt+S"), R"({"registered":true})", {"Control+Alt+S"}, std::nullopt},
      {shortcut("Alt+K"),
       R"({"registered":false})",
       {},
       "shortcut Alt+K: not registered: Alt+K is taken"},
      {shortcut("Alt+K"),
       R"({"registered":false})",
       {},
       "shortcut Alt+K: not registered: Alt+K is taken"},
      {hold, "null", {}, std::nullopt},
      {shortcut("Super+Shift+4"),
       R"({"registered":true})",
       {"Super+Shift+4"},
       "shortcut Super+Shift+4: registered"},
      {hold, "null", {}, "shortcut Super+Shift+4: let go while a new one is recorded"},
      {hold, "null", {}, std::nullopt},
      {shortcut("Super+Shift+4"),
       R"({"registered":true})",
       {"Super+Shift+4"},
       "shortcut Super+Shift+4: registered"},
  };
  std::size_t lines = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request);
    EXPECT_EQ(answer("main", step.request), step.reply);
    EXPECT_EQ(memory->record().registered, step.registered);
    const auto now = log();
    // The log keeps growing, so each step is checked against the count before it: one more line or
    // none.
    ASSERT_EQ(now.size(), lines + (step.line ? 1 : 0));
    if (step.line) {
      EXPECT_EQ(now.back(), *step.line);
    }
    lines = now.size();
  }
}

TEST_F(ScreenshotRequests, AShortcutThatIsNoAcceleratorChangesNothing) {
  const auto memory = install();
  // Registered first, so that there is something a refused text could wrongly replace.
  reply("main", shortcut("Control+Alt+S"));
  const std::string refused =
      R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":)"
      R"("ui.screenshotShortcut"}}})";
  // Among these are texts without a modifier or without a key, Shift as the only modifier, a
  // modifier given twice, names in the wrong form, and keys that are no plain letter or digit. The
  // last one is 8 + 57 = 65 characters long.
  for (const std::string& text : std::vector<std::string>{
           "", "S", "Shift+S", "Shift+Shift+S", "Control+", "Control+Alt", "control+S", "Ctrl+S",
           "Control+Alt+-", "Control+Alt+\xc3\xa9", "+S", "Control+" + std::string(57, 'K')}) {
    EXPECT_EQ(answer("main", shortcut(text)), refused) << text;
  }
  EXPECT_EQ(memory->record().registered, std::vector<std::string>{"Control+Alt+S"});
  // The one line is that of the registered shortcut: texts refused for their form are not logged.
  EXPECT_EQ(log().size(), 1u);
  // At 8 + 56 = 64 characters the text is accepted, which puts the limit between this and the last
  // refused text.
  EXPECT_EQ(answer("main", shortcut("Control+" + std::string(56, 'K'))), R"({"registered":true})");
}

TEST_F(ScreenshotRequests, PagesWriteTheirOwnLines) {
  // The carriage return and the line feed each become a space, so a page's message cannot start a
  // log line of its own. That is why two spaces stand between the words.
  EXPECT_EQ(answer("shot-0", text_of({{"type", "screenshotLog"}, {"message", "drawn\r\nok"}})),
            "null");
  std::string long_message;
  // 10000 characters, well past what a line may hold.
  for (int i = 0; i < 2500; ++i) long_message += "ab\r\n";
  EXPECT_EQ(answer("main", text_of({{"type", "screenshotLog"}, {"message", long_message}})),
            "null");
  const auto lines = log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "page shot-0: drawn  ok");
  std::string cut = "page main: ";
  while (cut.size() < 2000) cut += "ab  ";
  // The limit of 2000 includes the prefix "page main: " but not the time. The loop overshoots to
  // 11 + 498 * 4 = 2003, so the rest is cut here.
  cut.resize(2000);
  EXPECT_EQ(lines[1], cut);
}

TEST_F(ScreenshotRequests, ALogThatCannotBeWrittenFailsNoRequest) {
  // A directory under the log's name makes it impossible to open the file for writing. Requests
  // must go on as if the line had been written.
  std::filesystem::create_directory(engine->data / "screenshot.log");
  EXPECT_EQ(answer("main", text_of({{"type", "screenshotLog"}, {"message", "x"}})), "null");
  EXPECT_EQ(reply("main", R"({"type":"screenshotStart"})")["generation"], 1);
  EXPECT_EQ(answer("main", shortcut("Control+Alt+S")), R"({"registered":true})");
}

// Requests of several windows at once: the overlays, the document window, every window's
// shortcut as it starts.
class ScreenshotRequestsConcurrency : public ScreenshotRequests {};

// A host whose save waits until the test lets it go, as a save panel waits for the writer.
class Waiting : public Failing {
 public:
  // Failing needs some step; choosing Prepare lets its capture succeed, and the override below
  // lets prepare succeed as well.
  Waiting() : Failing(Step::Prepare) {}
  Status prepare(std::span<const screenshot::Monitor>, std::uint64_t) override { return {}; }
  Result<std::optional<std::filesystem::path>> save(std::string_view png,
                                                    std::string_view name) override {
    // First tells the test that the save has begun, then blocks until it may go on. A promise can
    // be set only once, so one host serves a single save.
    saving.set_value();
    go.get_future().wait();
    return memory.save(png, name);
  }
  std::promise<void> saving;
  std::promise<void> go;
};

TEST_F(ScreenshotRequestsConcurrency, ACancelFromAnotherWindowDuringASave) {
  const auto waiting = std::make_shared<Waiting>();
  engine->shots.set_host(waiting);
  reply("main", R"({"type":"screenshotStart"})");
  std::string finished;
  std::thread overlay([&] { finished = answer("shot-0", finish("file", kPng)); });
  // Only from here on is it certain that the cancel falls within the save and not before the
  // finish.
  waiting->saving.get_future().wait();
  // The overlays are already gone: the cancel finds no capture and hides them again.
  EXPECT_EQ(answer("main", R"({"type":"screenshotCancel"})"), "null");
  waiting->go.set_value();
  overlay.join();
  // The cancel does not reach the save that is under way: the finish answers as usual, with a null
  // path because the host has no folder.
  EXPECT_EQ(finished, R"({"output":"file","path":null})");
  // The first hide comes from the finish, which keeps the focus away from the window for the save;
  // the second is the cancel's and returns it.
  EXPECT_EQ(waiting->memory.record().hides, (std::vector<bool>{false, true}));
  EXPECT_EQ(reply("main", R"({"type":"screenshotStart"})")["generation"], 2);
}

TEST_F(ScreenshotRequestsConcurrency, WindowsStartingTogetherRegisterTheShortcutOnce) {
  const auto memory = install();
  std::vector<std::thread> windows;
  // Sized before the threads start, so each one writes to its own element without a lock and
  // nothing moves meanwhile.
  std::vector<std::string> replies(8);
  for (std::size_t i = 0; i < replies.size(); ++i)
    windows.emplace_back(
        [&, i] { replies[i] = answer("window-" + std::to_string(i), shortcut("Control+Alt+S")); });
  for (std::thread& window : windows) window.join();
  for (const std::string& answered : replies) EXPECT_EQ(answered, R"({"registered":true})");
  EXPECT_EQ(memory->record().registered, std::vector<std::string>{"Control+Alt+S"});
  // The record would look the same if a window had registered the shortcut a second time. The
  // single log line shows that the other seven found it already registered.
  EXPECT_EQ(log(), std::vector<std::string>{"shortcut Control+Alt+S: registered"});
}

}  // namespace
}  // namespace kimbet::commands::testing
