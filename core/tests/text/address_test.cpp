/*
 * Runs address() over a table of texts and offsets and compares the length it returns with the
 * length of the web address expected to begin exactly there. A length of 0 means that no address
 * starts at the offset, which includes offsets at or past the end of the text.
 */
#include "conversion/text/address.h"

#include <gtest/gtest.h>

namespace kimbet::conversion::text {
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
      {U"https://", 0, 8},
      {U"https://a.b/c).", 0, 13},
      {U"http://x/(a)).", 0, 12},
      {U"ftp://x\"y", 0, 7},
      {U"http://x/a_~*!?", 0, 10},
      {U"see www.x.org", 4, 9},
      {U"hello", 0, 0},
      {U"https://a b", 0, 9},
      {U"www. x", 0, 4},
      {U"http:/", 0, 0},
      {U"http://x/(a)", 0, 12},
      {U"mailto:a@b,", 0, 10},
      {U"ftp://x<y", 0, 7},
      {U"ftp://x\uFFFCy", 0, 7},
      {U"www.x", 5, 0},
      {U"www.x", 9, 0},
  };
  for (const auto& c : cases) {
    // The offset labels a failing row; several rows share one, so it narrows the search without
    // naming the row.
    EXPECT_EQ(address(c.text, c.offset), c.length) << c.offset;
  }
}

}  // namespace
}  // namespace kimbet::conversion::text
