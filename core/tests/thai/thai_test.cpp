#include "thai/thai.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kimbet::thai {
namespace {

std::u32string code_points(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  std::u32string out;
  for (int32_t i = 0; i < unicode.length(); i = unicode.moveIndex32(i, 1))
    out += static_cast<char32_t>(unicode.char32At(i));
  return out;
}

// The word boundaries ICU's own breaker finds inside a text of Thai letters only (Thai
// is in the Basic Multilingual Plane, so its UTF-16 offsets are character indices).
std::vector<std::size_t> icu_boundaries(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(
      icu::BreakIterator::createWordInstance(icu::Locale("th"), status));
  EXPECT_TRUE(U_SUCCESS(status));
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  words->setText(unicode);
  std::vector<std::size_t> inside;
  for (int32_t at = words->next(); at != icu::BreakIterator::DONE; at = words->next()) {
    if (at < unicode.length()) inside.push_back(static_cast<std::size_t>(at));
  }
  return inside;
}

TEST(ThaiBreaks, AgreeWithIcusWordBreaker) {
  for (const std::string text :
       {"ภาษาไทยเป็นภาษาที่สวยงาม", "สวัสดีครับ", "กินข้าว",
        "ประเทศไทยมีประวัติศาสตร์ยาวนานและวัฒนธรรมที่หลากหลาย", "คนไทยชอบกินอาหารรสจัดและผลไม้ตามฤดูกาล"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(breaks_after(code_points(text), false), icu_boundaries(text));
  }
}

TEST(ThaiBreaks, KnownSegmentations) {
  using Breaks = std::vector<std::size_t>;
  EXPECT_EQ(breaks_after(code_points("ภาษาไทยเป็นภาษาที่สวยงาม"), false), (Breaks{4, 7, 11, 15, 18}));
  EXPECT_EQ(breaks_after(code_points("สวัสดีครับ"), false), Breaks{6});
  EXPECT_EQ(breaks_after(code_points("กินข้าว"), false), Breaks{3});
  // One dictionary word, a run of four characters, and the repetition mark joined to its
  // word.
  EXPECT_EQ(breaks_after(code_points("ประเทศไทย"), false), Breaks{});
  EXPECT_EQ(breaks_after(code_points("ข้าว"), false), Breaks{});
  EXPECT_EQ(breaks_after(code_points("เด็กๆ"), false), Breaks{});
  // Runs are found inside other text and keep their indices.
  EXPECT_EQ(breaks_after(code_points("ab สวัสดีครับ!"), false), Breaks{9});
  EXPECT_EQ(breaks_after(code_points("no Thai here"), false), Breaks{});
}

TEST(ThaiBreaks, LeadingMarks) {
  using Breaks = std::vector<std::size_t>;
  // A tone mark, then three letters: after a space the mark stands apart; after a Latin
  // letter it stays with the run, which is then too short to segment.
  EXPECT_EQ(breaks_after(code_points(" ่กิน"), false), Breaks{2});
  EXPECT_EQ(breaks_after(code_points("a่กิน"), false), Breaks{});
  EXPECT_EQ(breaks_after(code_points("่กิน"), false), Breaks{1});
  EXPECT_EQ(breaks_after(code_points("่กิน"), true), Breaks{});
  EXPECT_EQ(breaks_after(code_points("่่"), false), Breaks{});
}

TEST(ThaiBreaks, TheRunPassWritesAZeroWidthSpaceBeforeEachBoundary) {
  struct Case {
    std::string run;
    std::vector<conversion::runs::RunEdit> edits;
  };
  const Case cases[] = {
      {"สวัสดีครับ", {{6, 7, "\u200Bค"}}},
      {"กินข้าว", {{3, 4, "\u200Bข"}}},
      {"ab สวัสดีครับ", {{9, 10, "\u200Bค"}}},
      {"x ่กิน", {{3, 4, "\u200Bก"}}},
      {"ประเทศไทย", {}},
      {"hello world", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(break_edits(code_points(c.run)), c.edits) << c.run;
}

}  // namespace
}  // namespace kimbet::thai
