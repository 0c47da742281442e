// Edit batches over the rope: which batches are refused, and that splicing with a local
// recount keeps the word and letter counts equal to a full recount.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/edit.h"
#include "support/utf8.h"

namespace kimbet::document {
namespace {

using support::Rope;

error::Error edit_range() {
  return messages::Message("backend.invalid").label("subject", "backend.editRange");
}

TEST(Validate, RefusesBatchesThatDoNotFitTheText) {
  // "a😀b": a, the emoji's two halves, b: 4 UTF-16 units.
  const Rope text("a\xF0\x9F\x98\x80" "b");
  struct Case {
    const char* name;
    std::vector<Change> batch;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty batch", {}, true},
      {"append at the end", {{4, 4, "c"}}, true},
      {"touching changes", {{0, 1, "x"}, {1, 3, "y"}}, true},
      {"whole text", {{0, 4, ""}}, true},
      {"one past the end", {{4, 5, ""}}, false},
      {"from past the end", {{5, 5, "x"}}, false},
      {"to before from", {{3, 1, ""}}, false},
      {"overlapping", {{0, 2, ""}, {1, 3, ""}}, false},
      {"unsorted", {{3, 3, "x"}, {0, 0, "y"}}, false},
      {"from inside the emoji", {{2, 3, ""}}, false},
      {"to inside the emoji", {{0, 2, ""}}, false},
      {"insert not UTF-8", {{0, 0, "\xC3"}}, false},
  };
  for (const Case& c : cases) {
    const Status status = validate(text, c.batch);
    EXPECT_EQ(status.ok(), c.valid) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(status.error(), edit_range()) << c.name;
    }
  }
}

TEST(Splice, AppliesLastChangeFirstInTheCoordinatesBeforeTheBatch) {
  Rope text("one two three");
  ASSERT_TRUE(splice(text, std::vector<Change>{{0, 3, "1"}, {4, 7, "2"}, {8, 13, "3"}}).ok());
  EXPECT_EQ(text.to_string(), "1 2 3");
}

TEST(Splice, RefusalLeavesTextAndCountsAlone) {
  Rope text("ab cd");
  words::Tally tally = words::count_slice(text, 0, text.chars());
  const words::Tally before = tally;
  const Status status = splice(text, std::vector<Change>{{0, 1, "x"}, {0, 2, "y"}}, &tally);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(text.to_string(), "ab cd");
  EXPECT_EQ(tally, before);
}

// The counts after a splice, recounted locally, against a full count of the result.
void expect_recount(const std::string& start, const std::vector<Change>& batch,
                    std::uint64_t words_after) {
  Rope text(start);
  words::Tally tally = words::count_slice(text, 0, text.chars());
  script::Letters letters = script::count_slice(text, 0, text.chars());
  ASSERT_TRUE(splice(text, batch, &tally, &letters).ok()) << start;
  EXPECT_EQ(tally, words::count_slice(text, 0, text.chars())) << text.to_string();
  EXPECT_EQ(letters, script::count_slice(text, 0, text.chars())) << text.to_string();
  EXPECT_EQ(tally.cjk + tally.other, words_after) << text.to_string();
}

TEST(Splice, LocalRecountMatchesAFullRecountForSplitAndJoinedWords) {
  expect_recount("ac", {{1, 1, "b"}}, 1);               // typing inside a word
  expect_recount("hello world", {{2, 2, " "}}, 3);      // a space splits a word
  expect_recount("hello world", {{5, 6, ""}}, 1);       // deleting the space joins two
  expect_recount("a - b", {{2, 3, "x"}}, 3);            // a dash becomes a word
  expect_recount("中文 text", {{1, 1, "a"}}, 4);         // a letter between Han characters
  expect_recount("the end", {{0, 3, ""}, {4, 7, "start here"}}, 2);
}

TEST(Splice, RandomBatchesKeepCountsEqualToAFullRecount) {
  // Letters, digits, spaces, Han, kana, Thai, an emoji and punctuation, so that changes
  // land inside, between and across runs of every class.
  const std::vector<std::string> pieces = {"a", "Z", "é", "9", " ", "\n", "中", "か", "ไทย",
                                           "ภาษา", "😀", "-", "the ", "und ", "\t", "ß"};
  std::mt19937 random(7);
  auto piece = [&] { return pieces[random() % pieces.size()]; };
  std::string start;
  for (int i = 0; i < 400; ++i) start += piece();
  Rope text(start);
  words::Tally tally = words::count_slice(text, 0, text.chars());
  script::Letters letters = script::count_slice(text, 0, text.chars());
  for (int round = 0; round < 200; ++round) {
    // An ascending batch of up to four changes on character boundaries.
    std::vector<Change> batch;
    std::size_t at = 0;
    const std::size_t chars = text.chars();
    for (int n = random() % 5; n > 0 && at <= chars; --n) {
      const std::size_t from = at + random() % (chars - at + 1) / 2;
      const std::size_t to = from + random() % (std::min<std::size_t>(chars - from, 6) + 1);
      std::string insert;
      for (int k = random() % 3; k > 0; --k) insert += piece();
      batch.push_back({text.utf16_of_char(from), text.utf16_of_char(to), insert});
      at = to;
    }
    ASSERT_TRUE(splice(text, batch, &tally, &letters).ok());
    ASSERT_EQ(tally, words::count_slice(text, 0, text.chars())) << "round " << round;
    ASSERT_EQ(letters, script::count_slice(text, 0, text.chars())) << "round " << round;
  }
}

}  // namespace
}  // namespace kimbet::document
