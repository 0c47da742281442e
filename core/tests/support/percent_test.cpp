#include "support/percent.h"

#include <gtest/gtest.h>

namespace kimbet::support {
namespace {

TEST(Percent, DecodesEscapesAndKeepsWhatIsNoEscape) {
  struct Case {
    std::string_view text, decoded;
  };
  const Case cases[] = {
      {"a%20b", "a b"},
      {"%2f%2F", "//"},
      {"%E6%96%87", "\xE6\x96\x87"},
      {"%FF", "\xFF"},
      {"%00x", std::string_view("\0x", 2)},
      {"100%", "100%"},
      {"%2", "%2"},
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace kimbet::support
