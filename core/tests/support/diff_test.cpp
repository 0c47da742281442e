#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/diff.h"

namespace kimbet::support::diff {
namespace {

using Tokens = std::vector<std::uint32_t>;

Clock::time_point far_future() {
  return Clock::now() + std::chrono::hours(1);
}

// Checks that the runs are a well-formed difference of a and b and answers the number of
// tokens they keep equal.
std::size_t check_runs(const Tokens& a, const Tokens& b, const std::vector<diff::Run>& runs) {
  std::size_t x = 0, y = 0, kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const diff::Run& run = runs[i];
    EXPECT_EQ(run.old_from, x);
    EXPECT_EQ(run.new_from, y);
    const std::size_t old_length = run.old_to - run.old_from;
    const std::size_t new_length = run.new_to - run.new_from;
    switch (run.kind) {
      case Kind::Equal:
        EXPECT_EQ(old_length, new_length);
        EXPECT_GT(old_length, 0u);
        for (std::size_t k = 0; k < old_length; ++k) {
          EXPECT_EQ(a[x + k], b[y + k]);
        }
        kept += old_length;
        break;
      case Kind::Delete:
        EXPECT_TRUE(old_length > 0 && new_length == 0);
        break;
      case Kind::Insert:
        EXPECT_TRUE(old_length == 0 && new_length > 0);
        break;
      case Kind::Replace:
        EXPECT_TRUE(old_length > 0 && new_length > 0);
        break;
    }
    if (i > 0 && run.kind != Kind::Equal) {
      EXPECT_EQ(runs[i - 1].kind, Kind::Equal) << i;
    }
    x = run.old_to;
    y = run.new_to;
  }
  EXPECT_EQ(x, a.size());
  EXPECT_EQ(y, b.size());
  return kept;
}

std::size_t longest_common_subsequence(const Tokens& a, const Tokens& b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (const auto token : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::size_t above = row[j + 1];
      row[j + 1] = token == b[j] ? diagonal + 1 : std::max(row[j], above);
      diagonal = above;
    }
  }
  return row[b.size()];
}

TEST(Diff, RunsOfSmallCases) {
  const auto at = far_future();
  EXPECT_TRUE(runs(Tokens{}, Tokens{}, at).empty());
  EXPECT_EQ(runs(Tokens{1, 2}, Tokens{}, at), (std::vector<diff::Run>{{Kind::Delete, 0, 2, 0, 0}}));
  EXPECT_EQ(runs(Tokens{}, Tokens{7}, at), (std::vector<diff::Run>{{Kind::Insert, 0, 0, 0, 1}}));
  EXPECT_EQ(
      runs(Tokens{1, 2, 3}, Tokens{1, 9, 3}, at),
      (std::vector<diff::Run>{
          {Kind::Equal, 0, 1, 0, 1}, {Kind::Replace, 1, 2, 1, 2}, {Kind::Equal, 2, 3, 2, 3}}));
  EXPECT_EQ(runs(Tokens{1, 2, 3, 4}, Tokens{1, 4}, at),
            (std::vector<diff::Run>{
                {Kind::Equal, 0, 1, 0, 1}, {Kind::Delete, 1, 3, 1, 1}, {Kind::Equal, 3, 4, 1, 2}}));
}

// Random sequences over small alphabets (many matches, many ways to align them): the runs
// are always a correct difference, and a minimal one while there is time.
TEST(Diff, RandomSequencesAreMinimal) {
  std::mt19937 random(12345);
  for (int round = 0; round < 400; ++round) {
    const std::uint32_t alphabet = 2 + round % 5;
    std::uniform_int_distribution<std::size_t> length(0, round < 390 ? 40 : 1500);
    std::uniform_int_distribution<std::uint32_t> token(0, alphabet - 1);
    Tokens a(length(random)), b(length(random));
    for (auto& t : a) t = token(random);
    for (auto& t : b) t = token(random);
    // Half the rounds: b is an edit of a, so long equal stretches exist.
    if (round % 2 == 1) {
      b = a;
      for (int edits = 0; edits < 3 && !b.empty(); ++edits) b[token(random) % b.size()] = 99;
      b.insert(b.begin(), token(random));
    }
    const auto found = runs(a, b, far_future());
    EXPECT_EQ(check_runs(a, b, found), longest_common_subsequence(a, b)) << "round " << round;
  }
}

TEST(Diff, PassedDeadlineGivesCoarseButCorrectRuns) {
  Tokens a{42}, b{42};
  for (std::uint32_t i = 0; i < 5000; ++i) a.push_back(i % 7), b.push_back((i + 3) % 5);
  EXPECT_GT(runs(a, b, far_future()).size(), 100u);
  const auto found = runs(a, b, Clock::now() - std::chrono::seconds(1));
  check_runs(a, b, found);
  // The common first token is still found; the rest is one replaced stretch.
  EXPECT_EQ(found,
            (std::vector<diff::Run>{{Kind::Equal, 0, 1, 0, 1}, {Kind::Replace, 1, 5001, 1, 5001}}));
}

TEST(Diff, TokensOnlyOneSideHasAreNeverSearched) {
  // Every middle token is new: the answer is immediate and exact even with no time at all.
  Tokens a{1, 10, 11, 2, 12, 3}, b{1, 20, 2, 21, 22, 3};
  EXPECT_EQ(runs(a, b, Clock::now() - std::chrono::seconds(1)),
            (std::vector<diff::Run>{{Kind::Equal, 0, 1, 0, 1},
                                    {Kind::Replace, 1, 3, 1, 2},
                                    {Kind::Equal, 3, 4, 2, 3},
                                    {Kind::Replace, 4, 5, 3, 5},
                                    {Kind::Equal, 5, 6, 5, 6}}));
}

TEST(Diff, CharacterTokensAndInterner) {
  // a, é (2 bytes), 😀 (4 bytes), a: equal characters give equal tokens.
  const auto tokens = characters(
      "a\xc3\xa9\xf0\x9f\x98\x80"
      "a");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], tokens[3]);
  EXPECT_NE(tokens[1], tokens[2]);
  EXPECT_EQ(characters("\xc3\xa9")[0], tokens[1]);
  // Ill-formed bytes still give tokens, never a read past the end.
  EXPECT_EQ(characters("\xf0\x9f").size(), 1u);
  EXPECT_EQ(characters("\x80\x80x").size(), 2u);

  const std::vector<std::string> words = {"one", "two", "one", "three"};
  Interner interner;
  Tokens ids;
  for (const auto& word : words) ids.push_back(interner.token(word));
  EXPECT_EQ(ids, (Tokens{0, 1, 0, 2}));
}

}  // namespace
}  // namespace kimbet::support::diff
