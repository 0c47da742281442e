/*
 * Checks two decisions about single characters in CJK text: where autospace() puts a separator
 * between neighbours, and which characters takes_mark() lets carry an emphasis mark of a given
 * style. Both run over tables chosen at the borders between scripts.
 */
#include "conversion/languages/cjk.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kimbet::conversion::languages {
namespace {

using runs::RunEdit;

TEST(Autospace, TheSeparatorGoesBetweenCjkAndLatinNeighbours) {
  struct Case {
    std::u32string text;
    std::vector<RunEdit> edits;
  };
  // An edit replaces the left neighbour with itself plus the separator, counted in code points
  // with an exclusive end: in 中文English, 1 to 2 is 文 and becomes 文S. A space, line break or U+FFFC
  // between the two prevents it.
  const Case cases[] = {
      {U"中文English", {{1, 2, "文S"}}},
      {U"a中b", {{0, 1, "aS"}, {1, 2, "中S"}}},
      {U"中 English", {}},
      {U"中\uFFFCEnglish", {}},
      {U"中\nx", {}},
      {U"Σ中", {{0, 1, "ΣS"}}},
      {U"中é", {{0, 1, "中S"}}},
      {U"Я中", {{0, 1, "ЯS"}}},
      {U"中Ａ", {}},
      {U"١中", {}},
      {U"ᄀ9", {{0, 1, "ᄀS"}}},
      {U"ｱx", {{0, 1, "ｱS"}}},
      {U"\U00020000x", {{0, 1, "\U00020000S"}}},
      {U"\U000323B0x", {}},
      {U"・x", {}},
      {U"ーx", {{0, 1, "ーS"}}},
      {U"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(autospace(c.text, "S"), c.edits);
}

TEST(TakesMark, HanUnderEveryStyleKanaUnderSesameHangulUnderDotAbove) {
  struct Case {
    char32_t c;
    bool dot, sesame, dot_above;
  };
  // The sign ー gets a separator above but no mark here, and U+D7C7 is an unassigned code point
  // among the Hangul jamo.
  const Case cases[] = {
      {U'漢', true, true, true},         {U'々', true, true, true},
      {U'\U00020000', true, true, true}, {U'と', false, true, false},
      {U'カ', false, true, false},       {U'ｶ', false, true, false},
      {U'ー', false, false, false},      {U'・', false, false, false},
      {U'한', false, false, true},       {U'ㄱ', false, false, true},
      {U'\uD7C7', false, false, false},  {U'A', false, false, false},
      {U'1', false, false, false},       {U'、', false, false, false},
      {U'。', false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(takes_mark(c.c, "dot"), c.dot) << static_cast<unsigned>(c.c);
    EXPECT_EQ(takes_mark(c.c, "sesame"), c.sesame) << static_cast<unsigned>(c.c);
    EXPECT_EQ(takes_mark(c.c, "dotAbove"), c.dot_above) << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace kimbet::conversion::languages
