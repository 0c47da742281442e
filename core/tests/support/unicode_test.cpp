/*
 * Checks character classes, trimming, categories, scripts and lower-casing against values from the
 * Unicode data, and for ASCII against ICU itself. Questions about a character take a code point
 * and must also answer for numbers that are no character, such as 0x110000. Trimming and
 * lower-casing take UTF-8 and must get through ill-formed bytes without losing or replacing them.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "support/unicode.h"

namespace kimbet::support::unicode {
namespace {

TEST(UnicodeClasses, AlphabeticAndNumeric) {
  // Alphabetic is wider than the letter categories: it takes in U+0345, a combining mark, but not
  // U+0301, which is one too.
  for (char32_t c : {U'a', U'Z', U'é', U'ß', U'中', U'ก', U'ا', U'\u0345' /* Alphabetic mark */,
                     U'Ⅻ' /* Nl, also Alphabetic */}) {
    EXPECT_TRUE(is_alphabetic(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U'1', U'_', U' ', U'-', U'\u0301', U'😀'}) {
    EXPECT_FALSE(is_alphabetic(c)) << static_cast<unsigned>(c);
  }
  // Numeric means any of the categories Nd, Nl and No, not just decimal digits. Ⅻ is both numeric
  // and alphabetic.
  for (char32_t c : {U'7', U'٣' /* Arabic-Indic digit */, U'²' /* No */, U'Ⅻ' /* Nl */, U'๓'}) {
    EXPECT_TRUE(is_numeric(c)) << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(is_numeric(U'a'));
  EXPECT_TRUE(is_alphanumeric(U'²'));
  EXPECT_TRUE(is_alphanumeric(U'k'));
  EXPECT_FALSE(is_alphanumeric(U'.'));
  // The last code point is 0x10FFFF. This value lies just past it and cannot be written as a
  // character literal.
  EXPECT_FALSE(is_alphanumeric(char32_t{0x110000}));
}

TEST(UnicodeClasses, WhiteSpaceIsTheUnicodeSet) {
  const std::vector<char32_t> spaces = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                        0x85,   0xA0,   0x1680, 0x2000, 0x200A, 0x2028,
                                        0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : spaces) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  // These are easily taken for white space, but lack the Unicode property: the zero width space
  // U+200B, for one, is a format character.
  for (char32_t c : {0x200B, 0xFEFF, 0x180E, 0x1C, 0x00}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

// The classes answer ASCII without ICU: every ASCII character as ICU's own properties say.
TEST(UnicodeClasses, AsciiAnswersAreIcus) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const auto u = static_cast<UChar32>(c);
    EXPECT_EQ(is_alphabetic(c), static_cast<bool>(u_hasBinaryProperty(u, UCHAR_ALPHABETIC)))
        << static_cast<unsigned>(c);
    // Decimal digits are the only numeric characters in ASCII, so this narrower ICU test is enough
    // here.
    EXPECT_EQ(is_numeric(c), u_charType(u) == U_DECIMAL_DIGIT_NUMBER) << static_cast<unsigned>(c);
    EXPECT_EQ(is_uppercase(c), static_cast<bool>(u_hasBinaryProperty(u, UCHAR_UPPERCASE)))
        << static_cast<unsigned>(c);
    EXPECT_EQ(is_white_space(c), static_cast<bool>(u_hasBinaryProperty(u, UCHAR_WHITE_SPACE)))
        << static_cast<unsigned>(c);
  }
}

TEST(UnicodeTrim, WhiteSpaceAtBothEndsOnly) {
  // White space is removed by whole characters, not bytes: the case with U+3000, U+00A0 and U+2028
  // around x is 3 + 2 + 1 + 3 = 9 bytes long and keeps one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\u3000\u00A0x\u2028", "x"},
      {"\u00E9 ", "\u00E9"},
      {" \x80", "\x80"},          // a stray continuation byte is no white space
      {"\xE3\x80 ", "\xE3\x80"},  // nor is a sequence cut short
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(trim(text), expected) << text;
}

TEST(UnicodeClasses, GeneralCategoriesAndUppercase) {
  // Surrogates such as 0xD800 are given as numbers because a character literal may not hold them.
  // They have a category of their own, Cs, while values past the last code point count as
  // unassigned, Cn.
  const std::pair<char32_t, Category> cases[] = {
      {U'A', Category::Lu},      {U'a', Category::Ll},      {U'ǅ', Category::Lt},
      {U'中', Category::Lo},     {U'\u0301', Category::Mn}, {U'_', Category::Pc},
      {U'—', Category::Pd},      {U'«', Category::Pi},      {U'€', Category::Sc},
      {U'\u3000', Category::Zs}, {U'\u2029', Category::Zp}, {U'\t', Category::Cc},
      {U'\u200B', Category::Cf}, {0xE000, Category::Co},    {0xD800, Category::Cs},
      {0x0378, Category::Cn},    {0x110000, Category::Cn},
  };
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(category(c), expected) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(is_uppercase(U'Ä'));
  EXPECT_TRUE(is_uppercase(U'Ⅻ'));   // Other_Uppercase
  EXPECT_FALSE(is_uppercase(U'ǅ'));  // titlecase is not Uppercase
  EXPECT_FALSE(is_uppercase(U'1'));
}

TEST(UnicodeClasses, Scripts) {
  // Scripts are named by their four-letter ISO 15924 codes. Characters shared between scripts,
  // like digits, give Zyyy, combining marks that take on the script of their base give Zinh, and a
  // value out of range gives Zzzz.
  EXPECT_EQ(script(U'a'), "Latn");
  EXPECT_EQ(script(U'ก'), "Thai");
  EXPECT_EQ(script(U'中'), "Hani");
  EXPECT_EQ(script(U'я'), "Cyrl");
  EXPECT_EQ(script(U'1'), "Zyyy");
  EXPECT_EQ(script(U'\u0301'), "Zinh");
  EXPECT_EQ(script(char32_t{0x110000}), "Zzzz");
}

TEST(UnicodeLower, FullMappingWithoutLanguageRules) {
  EXPECT_EQ(to_lower("Hello WORLD"), "hello world");
  EXPECT_EQ(to_lower("ÉCOLE Ærø"), "école ærø");
  // One character may become two: İ lower-cases to i + combining dot above.
  EXPECT_EQ(to_lower("İSTANBUL"), "i\u0307stanbul");
  // No Turkish rule: a plain I becomes i.
  EXPECT_EQ(to_lower("I"), "i");
  // Final sigma in context.
  EXPECT_EQ(to_lower("ΟΔΟΣ ΟΔΟΣ."), "οδος οδος.");
  // This sigma starts its word, so it becomes σ and not the final form ς.
  EXPECT_EQ(to_lower("ΣΑ"), "σα");
  EXPECT_EQ(to_lower("中文 ก"), "中文 ก");
  EXPECT_EQ(to_lower(""), "");
  // The length keeps the NUL and the B in the view, and the result must not end at the NUL either.
  EXPECT_EQ(to_lower(std::string_view("A\0B", 3)), std::string("a\0b", 3));
}

TEST(UnicodeLower, GrowthBeyondTheFirstGuess) {
  std::string text;
  // İ becomes i, one byte, and U+0307, two bytes. So 2,000 bytes turn into 3,000, and an output
  // buffer the size of the input is too small.
  for (int i = 0; i < 1000; ++i) text += "İ";  // 2 bytes each, 3 bytes lower-cased
  EXPECT_EQ(to_lower(text).size(), 3000u);
}

TEST(UnicodeLower, IllFormedBytesAreKept) {
  // FF can never occur in UTF-8, and C3 is a lead byte with nothing after it. Both pass through
  // unchanged while the letters beside them are still lower-cased. The strings are joined at run
  // time because B is a hex digit and would be read into the \xff escape.
  EXPECT_EQ(to_lower(std::string("A\xff") + "B\xc3"), std::string("a\xff") + "b\xc3");
}

}  // namespace
}  // namespace kimbet::support::unicode
