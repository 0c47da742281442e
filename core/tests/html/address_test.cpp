#include "conversion/html/address.h"

#include <gtest/gtest.h>

namespace kimbet::conversion::html {
namespace {

TEST(Address, MeasuresTheWebAddressStartingAtAnOffset) {
  struct Case {
    std::u32string_view text;
    std::size_t offset;
    std::size_t length;
  };
  const Case cases[] = {
      {U"see https://a-b.example/x'y.html now", 4, 28},
      {U"http://a.example/x.", 0, 18},  // a trailing full stop is text
      {U"ftp://a.example/x,", 0, 17},
      {U"(mailto:a@b.example)", 1, 18},          // an unbalanced parenthesis is text
      {U"https://a.example/wiki/X_(y)", 0, 28},  // a balanced one is kept
      {U"www.a.example/\"x\"", 0, 14},
      {U"www.a.example<b>", 0, 13},
      {U"www.a\uFFFCb", 0, 5},
      {U"www. next", 0, 4},  // a bare scheme
      {U"www.", 0, 4},
      {U"http:/x", 0, 0},
      {U"htt", 0, 0},
      {U"xhttp://a", 0, 0},
      {U"http://a", 8, 0},  // at the end
      {U"http://a", 9, 0},  // past it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address(c.text, c.offset), c.length) << c.offset;
  }
}

}  // namespace
}  // namespace kimbet::conversion::html
