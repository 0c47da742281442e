// Authorship spans: which spans fit a text.

#include <gtest/gtest.h>

#include <vector>

#include "document/authorship.h"

namespace kimbet::document {
namespace {

using support::Rope;

TEST(Fitting, KeepsTheSpansThatFitAgainstTheLastKeptOne) {
  const Rope ten("0123456789");
  struct Case {
    const char* name;
    std::vector<Span> spans;
    std::vector<Span> kept;
  };
  const std::vector<Case> cases = {
      {"touching spans", {{0, 5, 1}, {5, 9, 2}}, {{0, 5, 1}, {5, 9, 2}}},
      {"overlap drops the second", {{0, 5, 1}, {4, 9, 2}}, {{0, 5, 1}}},
      {"empty span", {{3, 3, 1}, {4, 6, 2}}, {{4, 6, 2}}},
      {"past the end", {{0, 11, 1}, {2, 10, 2}}, {{2, 10, 2}}},
      // A dropped span does not move the bound: the third is checked against the first.
      {"later spans still examined", {{0, 4, 1}, {2, 11, 2}, {4, 6, 3}}, {{0, 4, 1}, {4, 6, 3}}},
      {"unsorted", {{5, 6, 1}, {0, 2, 2}}, {{5, 6, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(fitting(ten, c.spans), c.kept) << c.name;
}

TEST(Fitting, DropsBoundsInsideASurrogatePair) {
  const Rope text("a\xF0\x9F\x98\x80" "b");  // a, emoji (2 units), b
  EXPECT_EQ(fitting(text, std::vector<Span>{{1, 2, 0}, {2, 4, 0}}), std::vector<Span>{});
  EXPECT_EQ(fitting(text, std::vector<Span>{{1, 3, 0}}), (std::vector<Span>{{1, 3, 0}}));
}

TEST(Fitting, KeepsAtMostTwentyThousandSpans) {
  std::vector<Span> spans;
  for (std::uint64_t i = 0; i < kMostSpans + 1; ++i) spans.push_back({i, i + 1, 0});
  const Rope text(std::string(kMostSpans + 1, 'x'));
  const std::vector<Span> kept = fitting(text, spans);
  ASSERT_EQ(kept.size(), kMostSpans);
  EXPECT_EQ(kept.back(), spans[kMostSpans - 1]);
}

}  // namespace
}  // namespace kimbet::document
