#include "words/words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script/script.h"
#include "script/statistics.h"
#include "support/rope.h"
#include "support/unicode.h"
#include "support/utf8.h"
#include "words/classes.h"
#include "words/slices.h"

namespace kimbet::words {
namespace {

TEST(Words, CountsRunsAndCjkCharacters) {
  struct Case {
    std::string text;
    Tally tally;
  };
  const Case cases[] = {
      {"hello, world", {0, 2}},
      {"中文字符", {4, 0}},
      {"word 中文", {2, 1}},
      {"- . -- ...", {0, 0}},
      {"2024", {0, 1}},
      {"Kimbet 2", {0, 2}},
      {"**bold** # ", {0, 1}},
      {"かなカナ한글", {6, 0}},
      {"abc中def", {1, 2}},
      {"\u00A0x\u3000y\u2028z", {0, 3}},
      {"", {0, 0}},
      // Thai runs add their dictionary boundaries.
      {"สวัสดีครับ", {0, 2}},
      {"ab สวัสดีครับ!", {0, 3}},
      {"aสวัสดีครับ", {0, 2}},
      {"ภาษาไทยเป็นภาษาที่สวยงาม", {0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_slice(c.text), c.tally);
    const support::Rope rope(c.text);
    EXPECT_EQ(count_slice(rope, 0, rope.chars()), c.tally);
  }
}

TEST(Words, TallySubtractionSaturates) {
  Tally tally{3, 1};
  tally.sub_assign({5, 1});
  EXPECT_EQ(tally, (Tally{0, 0}));
  tally.add_assign({2, 7});
  EXPECT_EQ(tally, (Tally{2, 7}));
}

TEST(Words, SpanWidensToWholeRuns) {
  const support::Rope rope("one tw中o three");
  EXPECT_EQ(span(rope, 5, 5), (std::pair<std::size_t, std::size_t>{4, 6}));
  EXPECT_EQ(span(rope, 7, 8), (std::pair<std::size_t, std::size_t>{7, 8}));
  EXPECT_EQ(span(rope, 0, 1), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(span(rope, 12, rope.chars()), (std::pair<std::size_t, std::size_t>{9, rope.chars()}));
  EXPECT_EQ(span(rope, 3, 4), (std::pair<std::size_t, std::size_t>{0, 6}));
}

// A local recount around each edit (subtract the widened range before, add it after)
// must equal a full recount, for words and letters alike.
TEST(Words, LocalRecountsMatchFullCounts) {
  static const char* const kPieces[] = {"the ", "und", " ",  "中", "かな", "สวัสดี", "ครับ", "x",
                                        "2",    "-",   "\n", "ß",  "İ",    "😀",    "é"};
  std::mt19937 random(42);
  const auto random_text = [&](std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    return text;
  };
  support::Rope rope(random_text(3000));
  Tally tally = count_slice(rope, 0, rope.chars());
  script::Letters letters = script::count_slice(rope, 0, rope.chars());
  for (int step = 0; step < 200; ++step) {
    const std::size_t from = random() % (rope.chars() + 1);
    const std::size_t to = std::min(rope.chars(), from + random() % 6);
    const std::string inserted = random_text(random() % 4);
    const auto [start, end] = span(rope, from, to);
    tally.sub_assign(count_slice(rope, start, end));
    letters.sub_assign(script::count_slice(rope, start, end));
    rope.replace(from, to, inserted);
    const std::size_t new_end = end - (to - from) + support::Rope(inserted).chars();
    tally.add_assign(count_slice(rope, start, new_end));
    letters.add_assign(script::count_slice(rope, start, new_end));
    ASSERT_EQ(tally, count_slice(rope, 0, rope.chars())) << "step " << step;
    ASSERT_EQ(letters, script::count_slice(rope, 0, rope.chars())) << "step " << step;
  }
}

// Random texts of pieces that a cut may fall beside or inside: CR LF, 4-byte characters,
// emoji sequences, Thai words, CJK, stop words and letters that lower to two characters.
std::string random_pieces(std::mt19937& random, std::size_t count) {
  static const char* const kPieces[] = {" ",
                                        "  ",
                                        "\t",
                                        "\n",
                                        "\r\n",
                                        "\r",
                                        "the ",
                                        "und",
                                        "de ",
                                        "word",
                                        "2024",
                                        "-",
                                        "\xF0\x9F\x98\x80",
                                        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
                                        "\xF0\xA0\x80\x80",
                                        "สวัสดีครับ",
                                        "ภาษาไทย",
                                        "中文",
                                        "かな",
                                        "한글",
                                        "İstanbul",
                                        "naïve",
                                        "Привет",
                                        "שלום",
                                        "عربي",
                                        "\xC2\xA0",
                                        "\xE3\x80\x80"};
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += kPieces[random() % std::size(kPieces)];
  return out;
}

// The words and letters of the text counted in slices of every size from one character up,
// which asks for a cut at every position, are those of one pass, and so are both counted
// together.
void expect_every_slicing_alike(const std::string& text) {
  SCOPED_TRACE(text);
  const support::Rope rope(text);
  const Tally tally = count_slice(std::string_view(text));
  const script::Letters letters = script::count_slice(std::string_view(text));
  const script::Statistics both{tally, letters};
  ASSERT_EQ(script::statistics(std::string_view(text)), both);
  const std::size_t chars = rope.chars();
  for (std::size_t slice = 1; slice <= chars; ++slice) {
    ASSERT_EQ(count_slices(rope, 0, chars, slice), tally) << slice;
    ASSERT_EQ(script::count_slices(rope, 0, chars, slice), letters) << slice;
    ASSERT_EQ(script::statistics(rope, 0, chars, slice), both) << slice;
  }
}

TEST(Words, SlicedCountsEqualOnePassAtEveryEdge) {
  std::mt19937 random(41);
  for (int round = 0; round < 10; ++round) {
    expect_every_slicing_alike(random_pieces(random, 1 + random() % 30));
  }
}

// Random characters one at a time, so that any two meet at a slice edge: line breaks of
// every kind, characters outside the Basic Multilingual Plane (surrogate pairs to the front
// end), Thai, emoji joined into sequences, combining marks, digits, and spaces that are not
// ASCII.
std::string random_characters(std::mt19937& random, std::size_t count) {
  static const char32_t kPool[] = {
      '\r',   '\n',   ' ',     '\t',    'a',     'Z',     '7',     '-',     '\'',   0x0085,
      0x00A0, 0x00E9, 0x0130,  0x0301,  0x0416,  0x05D0,  0x0627,  0x0E01,  0x0E31, 0x0E40,
      0x0E48, 0x0E50, 0x1E9E,  0x2028,  0x200D,  0x3000,  0x3042,  0x4E2D,  0x570B, 0xAC00,
      0xFE0F, 0xFF10, 0x1D400, 0x1F469, 0x1F4BB, 0x1F600, 0x1F1EF, 0x20000, 0x323AF};
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    support::utf8::append(out, kPool[random() % std::size(kPool)]);
  return out;
}

TEST(Words, RandomCharactersCountTheSameInSlicesOfEverySize) {
  std::mt19937 random(15);
  for (int round = 0; round < 40; ++round) {
    expect_every_slicing_alike(random_characters(random, 1 + random() % 60));
  }
}

TEST(Words, ClassTableAgreesWithTheUnicodeProperties) {
  // Every code point of the table, and a stride through the planes looked up past it.
  for (char32_t c = 0; c <= 0x10FFFF; c += c < 0x20000 ? 1 : 7) {
    const std::uint8_t bits = classes(c);
    ASSERT_EQ((bits & kWhiteSpace) != 0, support::unicode::is_white_space(c))
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ((bits & kAlphabetic) != 0, support::unicode::is_alphabetic(c))
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ((bits & kNumeric) != 0, support::unicode::is_numeric(c))
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ((bits & kCjk) != 0, cjk(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Words, CutsFallJustAfterAsciiWhiteSpace) {
  struct Case {
    std::string text;
    std::size_t slice;
    std::vector<std::size_t> cuts;
  };
  const Case cases[] = {
      {"ab cd ef", 1, {0, 3, 6, 8}}, {"ab cd ef", 3, {0, 3, 6, 8}},
      {"ab cd ef", 4, {0, 6, 8}},    {"abcdef", 2, {0, 6}},  // no white space: one slice
      {"a\r\nb", 1, {0, 2, 3, 4}},   {"\xF0\x9F\x98\x80 \xF0\x9F\x98\x80\tx", 1, {0, 2, 4, 5}},
      {"สวัสดี ครับ", 2, {0, 7, 11}},   {"", 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const support::Rope rope(c.text);
    EXPECT_EQ(cuts(rope, 0, rope.chars(), c.slice), c.cuts);
  }
}

}  // namespace
}  // namespace kimbet::words
