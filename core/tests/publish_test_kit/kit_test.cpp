/*
 * Checks the parts of the paste test folder: its dated name, its picture and its Markdown text.
 * Each part has to be able to show a fault after pasting.
 */
#include "publish/test_kit/kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "png/png.h"
#include "publish/test_kit/fixture.h"
#include "support/utf8.h"

namespace kimbet::publish::test_kit {
namespace {

TEST(TestKit, TheFolderIsNamedByTheDayInEightDigits) {
  std::tm day{};
  // `tm_year` counts from 1900 and `tm_mon` from 0, so January must come out as 01.
  day.tm_year = 2026 - 1900;
  day.tm_mon = 0;
  day.tm_mday = 7;
  EXPECT_EQ(folder_name(day), "kimbet-paste-test-20260107");
  day.tm_year = 1999 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 31;
  EXPECT_EQ(folder_name(day), "kimbet-paste-test-19991231");
}

TEST(TestKit, ThePictureIsA128PixelSquare) {
  const auto file = fixture_picture();
  ASSERT_TRUE(file.ok());
  const auto picture = png::decode(*file);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture->width, 128u);
  EXPECT_EQ(picture->height, 128u);
  // Not one flat colour: a scaled or cropped paste must show.
  const auto pixel = [&](std::size_t x, std::size_t y) {
    // Four bytes per pixel, row after row from the top.
    return picture->rgba.substr((y * 128 + x) * 4, 4);
  };
  EXPECT_NE(pixel(127, 0), pixel(0, 127));
  EXPECT_NE(pixel(0, 0), pixel(64, 0));
}

TEST(TestKit, TheFixturesCodeHasALineOverOneHundredTwentyCharacters) {
  std::istringstream lines{std::string(fixture_text())};
  std::size_t longest = 0;
  bool in_code = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) in_code = !in_code;
    // Counts characters, not bytes, so that Chinese text is not taken for longer than it is. The
    // flag flips first, so an opening fence line is measured too.
    if (in_code) longest = std::max(longest, support::utf8::char_count(line));
  }
  EXPECT_GT(longest, 120u);
}

}  // namespace
}  // namespace kimbet::publish::test_kit
