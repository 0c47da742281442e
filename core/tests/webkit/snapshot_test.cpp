/*
 * Checks the WebKit snapshot backend by decoding its PNGs and reading pixels back. Snapshots of
 * valid pages go through take, which turns the main loop while a worker thread blocks in the
 * backend, and the long picture is captured the same way. banded_page gives each 100-pixel band
 * its own colour, so the colour found at a row tells which part of the page it shows. band_colour
 * repeats that formula, and the two must change together.
 */
#include "platform/webkit/snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/capture/stitch.h"
#include "print_error.h"
#include "webkit/desktop.h"

namespace kimbet::platform::webkit {
namespace {

using tests::while_the_main_loop_runs;

class Snapshots : public tests::DesktopTest {
 protected:
  // Without a clip the whole page is taken; width and clip are in CSS pixels, and scale turns them
  // into picture pixels.
  Result<capture::Shot> take(const std::string& page, std::uint32_t width,
                             std::optional<capture::Clip> clip, float scale) {
    return while_the_main_loop_runs([&] { return backend_.snapshot(page, width, clip, scale); });
  }
  WebKit backend_;
};

// A page of blocks of known heights: `bands` bands of 100 CSS pixels, each of its own
// colour.
std::string banded_page(int bands) {
  std::string content;
  for (int i = 0; i < bands; ++i) {
    // Red climbs by 2 and wraps at 256, while green falls by 1: bands 0 and 128 share red 0 but
    // have green 255 and 127. Colours stay distinct for up to 256 bands; beyond that green would
    // be negative.
    content += "<div style=\"height:100px;margin:0;background:rgb(" + std::to_string(i * 2 % 256) +
               "," + std::to_string(255 - i) + ",128)\"></div>";
  }
  return "<!doctype html><html><body style=\"margin:0\"><article style=\"margin:0;padding:0\">" +
         content + "</article></body></html>";
}

// The colour of a pixel as 0xRRGGBB.
std::uint32_t colour(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  // Rows are packed without padding, four bytes to a pixel: in a picture 200 wide, pixel (100, 1)
  // starts at byte (200 + 100) * 4 = 1200. The bytes are read as unsigned, since a signed char
  // would turn 255 into -1 and spoil the shifts.
  const auto* pixel = reinterpret_cast<const unsigned char*>(picture.rgba.data()) +
                      (std::size_t{y} * picture.width + x) * 4;
  return (pixel[0] << 16) | (pixel[1] << 8) | pixel[2];
}

// Band 5, for example, has red 10, green 250 and blue 128, which gives 0x0AFA80.
std::uint32_t band_colour(int band) {
  return (static_cast<std::uint32_t>(band * 2 % 256) << 16) |
         (static_cast<std::uint32_t>(255 - band) << 8) | 128;
}

TEST_F(Snapshots, APictureIsTheWidthAtItsScaleAndTellsWhereTheBlocksAre) {
  const std::string page = tests::page_with_article(
      "<h1 style=\"margin:0;height:60px\">Harbour</h1>"
      "<p style=\"margin:0;height:100px\">The ferry left at seven.</p>"
      "<h3 style=\"margin:20px 0 0;height:40px\">Gulls</h3>");
  const auto shot = take(page, 400, std::nullopt, 2);
  ASSERT_TRUE(shot.ok()) << shot.error().debug();
  const auto picture = capture::decode(shot->png);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->width, 800u);
  EXPECT_EQ(picture->height, 2 * shot->height);
  std::ofstream(shown("webkit-snapshot.png"), std::ios::binary) << shot->png;
  // The article's box starts 40 pixels down (the base sheet's margin).
  ASSERT_EQ(shot->blocks.size(), 3u);
  // A block holds its top, bottom and heading level, with 0 for a paragraph, in CSS pixels
  // whatever the scale. The margin above the h3 belongs to no block, so it starts at 200 + 20 =
  // 220.
  EXPECT_EQ(shot->blocks[0], (capture::Block{40, 100, 1}));
  EXPECT_EQ(shot->blocks[1], (capture::Block{100, 200, 0}));
  EXPECT_EQ(shot->blocks[2], (capture::Block{220, 260, 3}));
  EXPECT_EQ(shot->width, 400u);
}

TEST_F(Snapshots, OneStretchIsAtMost8192PixelsAtItsScale) {
  // The page is 6000 CSS pixels high, more than the tallest clip below, so its end never shortens
  // a stretch.
  const std::string page = banded_page(60);
  // At scale 1.5 the limit falls between whole pixels: 5461 * 1.5 = 8191.5 is taken and gives 8192
  // rows, while 5462 * 1.5 = 8193 is refused.
  const struct {
    float scale;
    std::uint32_t height;
    bool taken;
  } cases[] = {{2, 4096, true}, {2, 4097, false}, {1.5, 5461, true}, {1.5, 5462, false}};
  for (const auto& [scale, height, taken] : cases) {
    const auto shot = take(page, 100, capture::Clip{0, 0, 100, height}, scale);
    if (!taken) {
      ASSERT_FALSE(shot.ok()) << height;
      EXPECT_EQ(shot.error(), error::Error(messages::Message("backend.pngTooTall"))) << height;
      continue;
    }
    ASSERT_TRUE(shot.ok()) << height << shot.error().debug();
    const auto picture = capture::decode(shot->png);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->height, 8192u) << height;
  }
}

TEST_F(Snapshots, AStretchIsKeptInsideThePage) {
  const std::string page = banded_page(10);  // 1000 CSS pixels
  // Clips are in CSS pixels, rows in picture pixels. From 900, only 100 of the 300 pixels asked
  // for are left, so 200 rows come back, all of band 9; from 250 to 550 gives 600 rows, starting
  // in band 2 and ending in band 5.
  const struct {
    const char* what;
    std::optional<capture::Clip> clip;
    std::uint32_t rows;
    int top_band;
    int bottom_band;
  } cases[] = {
      {"whole page", std::nullopt, 2000, 0, 9},
      {"below the page: its last row", capture::Clip{0, 5000, 100, 300}, 2, 9, 9},
      {"reaching past the end", capture::Clip{0, 900, 100, 300}, 200, 9, 9},
      {"a middle stretch", capture::Clip{0, 250, 100, 300}, 600, 2, 5},
  };
  for (const auto& [what, clip, rows, top_band, bottom_band] : cases) {
    const auto shot = take(page, 100, clip, 2);
    ASSERT_TRUE(shot.ok()) << what << shot.error().debug();
    const auto picture = capture::decode(shot->png);
    ASSERT_TRUE(picture.ok()) << what;
    // This must stop the test on a mismatch, because the check of the bottom band reads row rows -
    // 1, which a shorter picture does not have.
    ASSERT_EQ(picture->height, rows) << what;
    EXPECT_EQ(colour(*picture, 100, 0), band_colour(top_band)) << what;
    EXPECT_EQ(colour(*picture, 100, rows - 1), band_colour(bottom_band)) << what;
  }
}

TEST_F(Snapshots, APageWithANulCharacterIsRefused) {
  // The explicit length keeps the NUL and the text after it; it stands at index 5, the position
  // named in the error. No main loop runs here, so the refusal has to come without one.
  const auto shot = backend_.snapshot(std::string("<p>ab\0</p>", 10), 100, std::nullopt, 1);
  ASSERT_FALSE(shot.ok());
  EXPECT_EQ(shot.error(), error::Error::invalid("nul byte found in provided data at position: 5"));
}

TEST_F(Snapshots, ALongPictureIsStitchedRowForRow) {
  const std::string page = banded_page(100);  // 10,000 CSS pixels: three stretches at scale 2
  const auto canvas =
      while_the_main_loop_runs([&] { return capture::capture_long(backend_, page, 200, 2); });
  ASSERT_TRUE(canvas.ok()) << canvas.error().debug();
  // The loop below reads column 399 and row 19,999, so a wrong size must end the test first.
  ASSERT_EQ(canvas->picture.width, 400u);
  ASSERT_EQ(canvas->picture.height, 20'000u);
  EXPECT_EQ(canvas->height, 10'000u);
  EXPECT_EQ(canvas->blocks.size(), 100u);
  // A band covers 100 * 2 = 200 rows, so row / 200 is its number. Looking at every row, at both
  // edges, shows a shift where two stretches meet.
  for (std::uint32_t row = 0; row < 20'000; ++row) {
    ASSERT_EQ(colour(canvas->picture, 0, row), band_colour(static_cast<int>(row / 200))) << row;
    ASSERT_EQ(colour(canvas->picture, 399, row), band_colour(static_cast<int>(row / 200))) << row;
  }
  const auto png = capture::encode(canvas->picture);
  ASSERT_TRUE(png.ok());
  std::ofstream(shown("webkit-long.png"), std::ios::binary) << png.value();
}

}  // namespace
}  // namespace kimbet::platform::webkit
