#include "thai/thai.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "support/utf8.h"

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

// The run pass passes over text that may_hold_thai refuses: no text it refuses decodes to a
// Thai character, as the runs decode it (ill-formed bytes too), and Thai text it accepts.
TEST(ThaiBreaks, TextWithoutThaiIsKnownByItsBytes) {
  EXPECT_TRUE(may_hold_thai("ab ก"));
  EXPECT_TRUE(
      may_hold_thai("\xE0"
                    "89"));  // ill-formed: decodes to U+0E39
  EXPECT_FALSE(may_hold_thai("hello é 中文"));
  std::mt19937 random(7);
  const unsigned char bytes[] = {'a', '8', '9', 0x80, 0xB8, 0xB9, 0xC3, 0xE0, 0xE4, 0xF0};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (auto n = random() % 5 + 1; n > 0; --n) {
      text += static_cast<char>(bytes[random() % std::size(bytes)]);
    }
    if (may_hold_thai(text)) continue;
    const std::string padded = text + std::string(3, '\0');  // decoding may read past the end
    for (std::size_t at = 0; at < text.size();) {
      EXPECT_FALSE(thai_character(support::utf8::next(padded, at))) << text;
    }
  }
}

}  // namespace
}  // namespace kimbet::thai
