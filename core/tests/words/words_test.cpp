#include "words/words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "script/script.h"
#include "support/rope.h"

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

}  // namespace
}  // namespace kimbet::words
