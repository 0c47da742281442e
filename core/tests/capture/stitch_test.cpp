/*
 * Runs capture_long and long_png against fake snapshot backends and checks the canvas they build.
 * The fake paints each pixel row with its own page row number, so one wrong offset, gap or overlap
 * shows as a wrong colour. It also records each clip asked for and counts end_capture calls, which
 * lets the tests pin down how many stretches were taken and that the capture was ended exactly
 * once, on success and on failure. The last tests cover the desktop-less backend, swapping the
 * backend held by Capture, and the PNG round trip.
 */
#include "platform/capture/stitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "png/png.h"
#include "print_error.h"

namespace kimbet::platform::capture {
namespace {

// A page of a given height behind the snapshot seam. Each picture is the stretch asked
// for, every pixel row coloured by the page row it shows, so a stitch shows where each row
// landed; or, for the limits, one pixel whatever was asked.
class FakePage final : public Snapshot {
 public:
  // With `tiny` the page still reports its full height but each picture is a single pixel, so
  // tests of very tall pages need not paint and encode millions of pixels.
  explicit FakePage(std::uint32_t height, bool tiny = false) : height_(height), tiny_(tiny) {}

  Result<Shot> snapshot(std::string_view, std::uint32_t width, std::optional<Clip> clip,
                        float scale, std::stop_token stop) override {
    // Recorded before the stop and failure checks, so `clips.size()` is the 1-based number of the
    // current call and a failed call is counted too. The clip must be present.
    clips.push_back(*clip);
    // The request is made inside the snapshot, so the check on the next line sees it at once,
    // provided the caller's token came from the same source.
    if (stopping && clips.size() == stopping_at) stopping->request_stop();
    if (stop.stop_requested()) return messages::Message("backend.cancelled");
    if (failing_at && clips.size() == failing_at) return error::Error::io("the view went away");
    // The shot reports the whole page's height, not the clip's; this is how the caller learns how
    // many more stretches to ask for.
    Shot shot{"", {{0, 40, 1}, {40, 90, 0}}, width, height_};
    if (not_png_at && clips.size() == not_png_at) {
      shot.png = "not a picture";
      return shot;
    }
    Picture picture{1, 1, std::string("\x10\x20\x30\xFF", 4)};
    if (!tiny_) {
      // Rounded because scale times height need not be whole: 1.5 * 5461 is 8191.5, which gives
      // 8192 rows.
      picture.width = static_cast<std::uint32_t>(std::round(scale * width));
      picture.height = static_cast<std::uint32_t>(std::round(scale * clip->height));
      picture.rgba.clear();
      for (std::uint32_t row = 0; row < picture.height; ++row) {
        const std::uint32_t page_row =
            static_cast<std::uint32_t>(std::round(scale * clip->y)) + row;
        // The row number is stored low byte first in red, green and blue: row 19,999 (0x4E1F)
        // becomes 1F 4E 00, with opaque alpha.
        const std::string pixel = {static_cast<char>(page_row & 0xFF),
                                   static_cast<char>((page_row >> 8) & 0xFF),
                                   static_cast<char>(page_row >> 16), '\xFF'};
        for (std::uint32_t x = 0; x < picture.width; ++x) picture.rgba += pixel;
      }
    }
    shot.png = png::encode(picture).value();
    return shot;
  }
  void end_capture() override { ++ended; }

  std::vector<Clip> clips;
  int ended = 0;
  std::size_t failing_at = 0;            // the snapshot (from 1) that fails
  std::size_t not_png_at = 0;            // the snapshot (from 1) whose picture is no PNG
  std::stop_source* stopping = nullptr;  // asked to stop during snapshot `stopping_at`
  std::size_t stopping_at = 0;

 private:
  std::uint32_t height_;
  bool tiny_;
};

// The page row a canvas row shows, as the fake coloured it.
std::uint32_t row_shown(const Picture& canvas, std::uint32_t row, std::uint32_t column = 0) {
  // Read as unsigned char, since a signed char above 0x7F would sign-extend and spoil the number
  // put together below.
  const auto* pixel = reinterpret_cast<const unsigned char*>(canvas.rgba.data()) +
                      (std::size_t{row} * canvas.width + column) * 4;
  return pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
}

bool same_clip(const Clip& a, const Clip& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(CaptureLong, ATallPageIsTakenInStretchesAndEveryRowLandsWhereItBelongs) {
  FakePage page(10'000);
  const auto canvas = capture_long(page, "<article></article>", 800, 2);
  ASSERT_TRUE(canvas.ok()) << canvas.error().debug();
  ASSERT_EQ(page.clips.size(), 3u);
  // At scale 2 a stretch of 4096 CSS pixels is 8192 picture rows. The last one takes only what is
  // left: 10,000 - 8192 = 1808.
  const Clip expected[] = {{0, 0, 800, 4096}, {0, 4096, 800, 4096}, {0, 8192, 800, 1808}};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_clip(page.clips[i], expected[i])) << i;
  EXPECT_EQ(canvas->picture.width, 1600u);
  ASSERT_EQ(canvas->picture.height, 20'000u);
  for (std::uint32_t row = 0; row < 20'000; ++row) {
    ASSERT_EQ(row_shown(canvas->picture, row), row) << row;
    // The last column is checked as well, so a row copied only in part, or shifted sideways,
    // fails.
    ASSERT_EQ(row_shown(canvas->picture, row, 1599), row) << row;
  }
  EXPECT_EQ(canvas->width, 800u);
  EXPECT_EQ(canvas->height, 10'000u);
  // The fake returns these two blocks with all three stretches, yet the canvas must hold them
  // once.
  EXPECT_EQ(canvas->blocks, (std::vector<Block>{{0, 40, 1}, {40, 90, 0}}));
  EXPECT_EQ(page.ended, 1);
}

TEST(CaptureLong, APageThatFitsOneSnapshotIsTakenOnce) {
  FakePage page(300);
  const auto canvas = capture_long(page, "", 640, 1.5);
  ASSERT_TRUE(canvas.ok()) << canvas.error().debug();
  ASSERT_EQ(page.clips.size(), 1u);
  // The height is unknown before the first snapshot, so a full stretch is asked for even here:
  // 8192 / 1.5, rounded down, is 5461. The canvas is then cut to the page's own 300 * 1.5 = 450
  // rows.
  EXPECT_TRUE(same_clip(page.clips[0], {0, 0, 640, 5461}));
  EXPECT_EQ(canvas->picture.width, 960u);
  EXPECT_EQ(canvas->picture.height, 450u);
}

TEST(CaptureLong, APageOfNoHeightIsOneCssPixelTall) {
  // A reported height of 0 counts as 1 CSS pixel, which makes 2 rows at scale 2. The canvas keeps
  // its full size though the picture holds a single pixel.
  FakePage page(0, true);
  const auto canvas = capture_long(page, "", 800, 2);
  ASSERT_TRUE(canvas.ok()) << canvas.error().debug();
  EXPECT_EQ(canvas->picture.width, 1600u);
  EXPECT_EQ(canvas->picture.height, 2u);
  EXPECT_EQ(canvas->picture.rgba.size(), 1600u * 2 * 4);
}

// Two bounds apply. 65,536 rows pass and 65,537 do not, even one pixel wide; 32,769 at scale 2 is
// 65,538 rows. At 2400 pixels wide, 55,924 rows (134,217,600 pixels) pass and 55,926 (134,222,400)
// do not, though both are below the row bound.
TEST(CaptureLong, TheCanvasIsLimitedInRowsAndPixelsBeforeAnyStitching) {
  const struct {
    std::uint32_t width;
    float scale;
    std::uint32_t height;
    bool fits;
  } cases[] = {
      {1, 1, 65'536, true},    {1, 1, 65'537, false},    {800, 2, 32'769, false},
      {1200, 2, 27'962, true}, {1200, 2, 27'963, false},
  };
  for (const auto& [width, scale, height, fits] : cases) {
    FakePage page(height, true);
    const auto canvas = capture_long(page, "", width, scale);
    EXPECT_EQ(page.ended, 1);
    if (fits) {
      ASSERT_TRUE(canvas.ok()) << height << canvas.error().debug();
      EXPECT_EQ(canvas->picture.height, static_cast<std::uint32_t>(scale * height));
      EXPECT_EQ(canvas->picture.width, static_cast<std::uint32_t>(scale * width));
    } else {
      // The first snapshot gives the height, so a page that is too tall is refused before a second
      // one is asked for.
      EXPECT_EQ(page.clips.size(), 1u) << height;
      ASSERT_FALSE(canvas.ok()) << height;
      EXPECT_EQ(canvas.error(), error::Error(messages::Message("backend.pngTooTall")));
    }
  }
}

TEST(CaptureLong, AFailedStretchEndsTheCaptureAndNothingIsReturned) {
  const struct {
    const char* what;
    std::size_t failing_at;
    std::size_t not_png_at;
    error::Kind kind;
  } cases[] = {
      {"first snapshot fails", 1, 0, error::Kind::Io},
      {"second snapshot fails", 2, 0, error::Kind::Io},
      {"second picture is no PNG", 0, 2, error::Kind::Invalid},
  };
  for (const auto& [what, failing_at, not_png_at, kind] : cases) {
    // 9000 rows at scale 1 make two stretches, 8192 and 808, so the second call is the last.
    FakePage page(9000, true);
    page.failing_at = failing_at;
    page.not_png_at = not_png_at;
    const auto canvas = capture_long(page, "", 100, 1);
    ASSERT_FALSE(canvas.ok()) << what;
    EXPECT_EQ(canvas.error().kind(), kind) << what;
    EXPECT_EQ(page.ended, 1) << what;
    // In each case one of the two numbers is 0, so the larger is the call that failed; no snapshot
    // may follow it.
    EXPECT_EQ(page.clips.size(), std::max(failing_at, not_png_at)) << what;
  }
}

TEST(CaptureLong, AStopEndsTheCaptureAtTheStretchItCameIn) {
  // 10,000 rows at scale 2 are three stretches.
  for (const std::size_t stopping_at : {1u, 2u, 3u}) {
    std::stop_source stop;
    FakePage page(10'000);
    page.stopping = &stop;
    page.stopping_at = stopping_at;
    const auto canvas = capture_long(page, "", 800, 2, stop.get_token());
    ASSERT_FALSE(canvas.ok()) << stopping_at;
    EXPECT_EQ(canvas.error(), error::Error(messages::Message("backend.cancelled"))) << stopping_at;
    EXPECT_EQ(page.clips.size(), stopping_at);
    EXPECT_EQ(page.ended, 1);
  }
}

// Unavailable, with the end of the capture counted.
class Counted final : public Snapshot {
 public:
  Result<Shot> snapshot(std::string_view page, std::uint32_t width, std::optional<Clip> clip,
                        float scale, std::stop_token stop) override {
    // Only the end of the capture is counted here; the refusal itself is Unavailable's own.
    return unavailable.snapshot(page, width, clip, scale, std::move(stop));
  }
  void end_capture() override { ++ended; }
  Unavailable unavailable;
  int ended = 0;
};

TEST(CaptureLong, WithoutADesktopEveryPictureIsRefused) {
  Counted backend;
  const error::Error refused(messages::Message("backend.pdfDesktop"));
  const auto canvas = capture_long(backend, "<p>x</p>", 800, 2);
  ASSERT_FALSE(canvas.ok());
  EXPECT_EQ(canvas.error(), refused);
  // Checked before long_png runs, which uses the same backend. Even a capture refused at its first
  // snapshot is ended.
  EXPECT_EQ(backend.ended, 1);
  const auto png = long_png(backend, "<p>x</p>", 800, 2);
  ASSERT_FALSE(png.ok());
  EXPECT_EQ(png.error(), refused);

  // A Capture on which nothing was set refuses in the same way as Unavailable.
  Capture capture;
  const auto shot = capture.get()->snapshot("<p>x</p>", 800, std::nullopt, 2);
  ASSERT_FALSE(shot.ok());
  EXPECT_EQ(shot.error(), refused);
  EXPECT_EQ(capture.get()->max_height(), 8192u);
}

TEST(CaptureLong, ABackendTakenStaysUsableAfterAnotherIsSet) {
  Capture capture;
  // The shared pointer keeps the first backend alive after `set` replaces it, so a capture already
  // under way can finish on it.
  const std::shared_ptr<Snapshot> before = capture.get();
  capture.set(std::make_shared<FakePage>(10));
  EXPECT_TRUE(before->snapshot("", 1, std::nullopt, 1).error() ==
              error::Error(messages::Message("backend.pdfDesktop")));
  // A clip is passed because the fake dereferences it; the default backend above refuses without
  // one.
  EXPECT_TRUE(capture.get()->snapshot("", 1, Clip{0, 0, 1, 10}, 1).ok());
}

TEST(LongPng, TheCanvasComesBackAsOnePng) {
  // 5000 at scale 2 is 10,000 rows with the seam at 8192, so the rows read below lie on both sides
  // of the seam and at the very end.
  FakePage page(5000);
  const auto png = long_png(page, "", 20, 2);
  ASSERT_TRUE(png.ok()) << png.error().debug();
  const auto picture = decode(png.value());
  ASSERT_TRUE(picture.ok()) << picture.error().debug();
  EXPECT_EQ(picture->width, 40u);
  ASSERT_EQ(picture->height, 10'000u);
  EXPECT_EQ(row_shown(picture.value(), 8191), 8191u);
  EXPECT_EQ(row_shown(picture.value(), 8192), 8192u);
  EXPECT_EQ(row_shown(picture.value(), 9999), 9999u);
  EXPECT_FALSE(decode("not a picture").ok());
}

}  // namespace
}  // namespace kimbet::platform::capture
