// Authorship spans: which spans fit a text.

#include <gtest/gtest.h>

#include <vector>

#include "document/authorship.h"
#include "document/edit.h"
#include "document/edits_fixture.h"
#include "document/store.h"
#include "support/sha256.h"

namespace kimbet::document {
namespace {

using support::Rope;

// The walk keeps one bound, the end of the last kept span, and a span stays only if it is not
// empty, starts at or after that bound and ends within the text.
TEST(Fitting, KeepsTheSpansThatFitAgainstTheLastKeptOne) {
  const Rope ten("0123456789");
  struct Case {
    const char* name;
    std::vector<Span> spans;
    std::vector<Span> kept;
  };
  // With ten units the highest end allowed is 10, so {2, 10} stays and {0, 11} goes. A start equal
  // to the bound is accepted: after {0, 5} the bound is 5, {5, 9} fits and {4, 9} does not.
  // Nothing is sorted first, so in the last case {5, 6} sets the bound to 6 and {0, 2} falls below
  // it.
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
  const Rope text(
      "a\xF0\x9F\x98\x80"
      "b");  // a, emoji (2 units), b
  // The emoji covers units 1 to 3, so offset 2 lies between its halves. The first span ends there
  // and the second starts there, and both are dropped rather than moved to the nearest boundary.
  EXPECT_EQ(fitting(text, std::vector<Span>{{1, 2, 0}, {2, 4, 0}}), std::vector<Span>{});
  EXPECT_EQ(fitting(text, std::vector<Span>{{1, 3, 0}}), (std::vector<Span>{{1, 3, 0}}));
}

TEST(Fitting, KeepsAtMostTwentyThousandSpans) {
  for (const std::uint64_t given : {20'000u, 20'001u}) {
    std::vector<Span> spans;
    // One-unit spans that touch all fit the text of 20,001 units, so only the limit can drop one.
    // The surplus comes off the end: the last span kept is the one at index 19,999.
    for (std::uint64_t i = 0; i < given; ++i) spans.push_back({i, i + 1, 0});
    const Rope text(std::string(20'001, 'x'));
    const std::vector<Span> kept = fitting(text, spans);
    ASSERT_EQ(kept.size(), 20'000u) << given;
    EXPECT_EQ(kept.back(), spans[19'999]) << given;
  }
}

class Noting : public testing::Documents {};

TEST_F(Noting, SpansBelongToTheRevisionTheyWereNotedAt) {
  Document document = untitled("0123456789");
  // Empty batches still count as revisions, which brings the document from 0 to 3 here and to 4
  // with the next one.
  for (std::uint64_t base = 0; base < 3; ++base)
    ASSERT_TRUE(apply(document, *database, base, {}).ok());
  ASSERT_TRUE(apply(document, *database, 3, {}).ok());
  // Noting filters against the current text of ten units: {2, 6} starts before the kept end 4, and
  // {6, 11} runs past the end.
  note_authorship(document, *database, std::vector<Span>{{0, 4, 7}, {2, 6, 8}, {6, 11, 9}});
  ASSERT_TRUE(document.authorship);
  EXPECT_EQ(document.authorship->revision, 4u);
  EXPECT_EQ(document.authorship->spans, (std::vector<Span>{{0, 4, 7}}));
  // Stored with the journal, for a recovery at this revision.
  EXPECT_EQ(document::store::recovery_authorship(*database, document.id).value(),
            (document::Kept{4, {{0, 4, 7}}}));

  // A later edit without spans leaves them behind at revision 4.
  ASSERT_TRUE(apply(document, *database, 4, {{0, 0, "x"}}).ok());
  EXPECT_EQ(document.revision, 5u);
  EXPECT_EQ(document.authorship->revision, 4u);

  // An empty list is kept: the spans are gone.
  note_authorship(document, *database, {});
  EXPECT_EQ(document.authorship->revision, 5u);
  EXPECT_TRUE(document.authorship->spans.empty());
}

TEST_F(Noting, WithoutAJournalNothingIsStored) {
  Document document = untitled("text");
  note_authorship(document, *database, std::vector<Span>{{0, 4, 1}});
  EXPECT_EQ(document.authorship->spans.size(), 1u);
  // No batch was applied, so there is no journal to attach the spans to. They live in the document
  // alone.
  EXPECT_EQ(document::store::recovery_authorship(*database, document.id).value(), std::nullopt);
}

TEST_F(Noting, OpeningTrustsStoredSpansOnlyForTheSameBytes) {
  const std::string bytes = "AI wrote this";
  Document same = opened("same.md", bytes);
  // The spans are stored under the digest of the file's bytes. The text has 13 units, so loading
  // keeps {0, 2} and drops {3, 99} even though the digest matches.
  ASSERT_TRUE(document::store::set_authorship(*database, *same.path, support::sha256_hex(bytes),
                                              {{0, 2, 5}, {3, 99, 6}})
                  .ok());
  load_authorship(same, *database);
  ASSERT_TRUE(same.authorship);
  EXPECT_EQ(same.authorship->revision, 0u);
  EXPECT_EQ(same.authorship->spans, (std::vector<Span>{{0, 2, 5}}));
  EXPECT_FALSE(same.authorship_cleared);

  Document changed = opened("changed.md", bytes);
  ASSERT_TRUE(document::store::set_authorship(*database, *changed.path,
                                              support::sha256_hex("other bytes"), {{0, 2, 5}})
                  .ok());
  load_authorship(changed, *database);
  EXPECT_FALSE(changed.authorship);
  EXPECT_TRUE(changed.authorship_cleared);
  // A digest that does not match also removes the stored record, so a later load finds nothing for
  // this path.
  EXPECT_EQ(document::store::authorship(*database, *changed.path).value(), std::nullopt);

  Document none = opened("none.md", bytes);
  load_authorship(none, *database);
  EXPECT_FALSE(none.authorship);
  // The cleared flag tells spans that were discarded from a file that had none stored.
  EXPECT_FALSE(none.authorship_cleared);
}

}  // namespace
}  // namespace kimbet::document
