/*
 * Checks how a page's JSON answer about its size and blocks is turned into a shot, with the
 * picture bytes passed alongside. Good answers are compared field by field, bad ones by the exact
 * error text and position.
 */
#include "platform/capture/measure.h"

#include <gtest/gtest.h>

#include "print_error.h"

namespace kimbet::platform::capture {
namespace {

TEST(ReadMeasure, TheAnswerBecomesTheShotsSizeAndBlocks) {
  // Unknown keys such as "extra" and "id" are ignored, and a block without a level gets 0. The
  // picture bytes are carried over without being checked, so "PNG" will do.
  const auto shot = read_measure(
      R"({"width": 800, "height": 2400, "extra": true,
          "blocks": [{"top": 0, "bottom": 52, "level": 1, "id": "x"}, {"top": 60, "bottom": 90}]})",
      "PNG");
  ASSERT_TRUE(shot.ok()) << shot.error().debug();
  EXPECT_EQ(shot->png, "PNG");
  EXPECT_EQ(shot->width, 800u);
  EXPECT_EQ(shot->height, 2400u);
  EXPECT_EQ(shot->blocks, (std::vector<Block>{{0, 52, 1}, {60, 90, 0}}));

  // The blocks may be left out, and a height of 0 is accepted.
  const auto without_blocks = read_measure(R"({"width": 1, "height": 0})", "");
  ASSERT_TRUE(without_blocks.ok()) << without_blocks.error().debug();
  EXPECT_TRUE(without_blocks->blocks.empty());
}

TEST(ReadMeasure, AnAnswerOfTheWrongFormIsRefusedWhereItGoesWrong) {
  // A missing field is noticed at the closing brace: {"width": 800} is 14 characters long, hence
  // column 14. 4294967296 is one above the largest u32, and 300 exceeds the 255 of a u8.
  const struct {
    const char* answer;
    const char* refusal;
  } cases[] = {
      {R"({"width": 800})", "missing field `height` at line 1 column 14"},
      {R"({"width": 800, "height": 10} x)", "trailing characters at line 1 column 30"},
      {R"({"width": -1, "height": 10})",
       "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {R"({"width": 4294967296, "height": 1})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      {R"({"width": 1.5, "height": 1})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 13"},
      {R"({"width": 1, "height": 1, "blocks": [{"top": 1}]})",
       "missing field `bottom` at line 1 column 47"},
      {R"({"width": 1, "height": 1, "blocks": [{"top": 1, "bottom": 2, "level": 300}]})",
       "invalid value: integer `300`, expected u8 at line 1 column 73"},
      {R"(["width", "height"])",
       "invalid type: sequence, expected struct Measure at line 1 column 19"},
      {"{", "EOF while parsing an object at line 1 column 1"},
  };
  for (const auto& [answer, refusal] : cases) {
    const auto shot = read_measure(answer, "");
    ASSERT_FALSE(shot.ok()) << answer;
    EXPECT_EQ(shot.error(), error::Error::invalid(refusal)) << answer;
  }
}

}  // namespace
}  // namespace kimbet::platform::capture
