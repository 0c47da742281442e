/*
 * Checks that escape() adds to its output string and that direction() takes the writing direction
 * from the first letter, passing over digits, brackets and punctuation.
 */
#include "conversion/text/escape.h"

#include <string>

#include <gtest/gtest.h>

namespace kimbet::conversion::text {
namespace {

TEST(Escape, ReplacesTheFourMarkupCharactersAndAppends) {
  std::string out = "kept:";
  // The single quotes come through unchanged.
  escape("a<b & \"c\" 'd'", out);
  EXPECT_EQ(out, "kept:a&lt;b &amp; &quot;c&quot; 'd'");
}

TEST(Direction, ComesFromTheFirstLetter) {
  struct Case {
    const char* text;
    Direction expected;
  };
  // direction() does not decode entities: in "&amp;" the first letter is the a of the raw text, so
  // the row reads left to right.
  const Case cases[] = {
      {"", Direction::None},
      {"2024 (12) [3]", Direction::None},
      {"12 مرحبا", Direction::RightToLeft},
      {"«bonjour»", Direction::LeftToRight},
      {"&amp;", Direction::LeftToRight},
      {"— שלום", Direction::RightToLeft},
      {"\xd7\x90", Direction::RightToLeft},          // U+05D0, the first of the range
      {"\xef\xad\x8f", Direction::RightToLeft},      // U+FB4F
      {"\xf0\x90\xa0\x80", Direction::RightToLeft},  // U+10800
      {"\xf0\x9e\xa4\x80", Direction::RightToLeft},  // U+1E900, Adlam
      {"日本", Direction::LeftToRight},
      {"\xd7", Direction::None},  // cut short by the end
  };
  for (const auto& c : cases) EXPECT_EQ(direction(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kimbet::conversion::text
