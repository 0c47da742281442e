/*
 * Checks percent-decoding and percent-encoding against tables, then runs all 256 byte values
 * through both to show that decoding undoes encoding.
 */
#include "support/percent.h"

#include <gtest/gtest.h>

namespace kimbet::support {
namespace {

TEST(Percent, DecodesEscapesAndKeepsWhatIsNoEscape) {
  struct Case {
    std::string_view text, decoded;
  };
  // A % without two hex digits after it stays as text, and reading resumes at the very next byte:
  // in "%%41" the first % is kept and %41 still becomes A.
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

TEST(Percent, EncodesAllButTheUnreservedAndTheKeptBytes) {
  struct Case {
    std::string_view bytes, kept, encoded;
  };
  // `kept` adds to the unreserved bytes that pass unescaped, so "/" stays only where it is listed.
  // Hex digits are written in upper case.
  const Case cases[] = {
      {"azAZ09-._~", "", "azAZ09-._~"},
      {"a b/c", "", "a%20b%2Fc"},
      {"a b/c", "/", "a%20b/c"},
      {"100%", "", "100%25"},
      {"\xC3\xA9", "", "%C3%A9"},
      {std::string_view("\0\x7F\xFF", 3), "", "%00%7F%FF"},
      {"!$&'()*+,;=:@/", "!$&'()*+,;=:@/", "!$&'()*+,;=:@/"},
      {"#?[]", "!", "%23%3F%5B%5D"},
      {"", "/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.bytes, c.kept), c.encoded) << c.bytes;
}

TEST(Percent, DecodesWhatItEncodedForEveryByte) {
  std::string every;
  // The counter is an int because an unsigned char would wrap to 0 before reaching 256 and the
  // loop would not end.
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  EXPECT_EQ(percent_decode(percent_encode(every)), every);
}

}  // namespace
}  // namespace kimbet::support
