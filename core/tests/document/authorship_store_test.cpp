// Authorship rows of saved files.

#include "database/fixture.h"
#include "document/store.h"
#include "edits/stored.h"

namespace kimbet::document::store {
namespace {

using database::Connection;
using database::Database;

using Authorship = database::testing::DataFolder;
using edits::Span;

// A path has one row: the second write replaces both the digest and the spans of the first instead
// of adding to them. A path that was never stored is no error but a successful read of nothing.
TEST_F(Authorship, StoredSpansComeBackWithTheirDigest) {
  auto database = open();
  EXPECT_EQ(document::store::authorship(database, "/a.md").value(), std::nullopt);
  ASSERT_TRUE(document::store::set_authorship(database, "/a.md", "d1", {{0, 4, 10}}));
  ASSERT_TRUE(document::store::set_authorship(database, "/a.md", "d2", {{1, 2, 3}, {5, 9, -1}}));
  const auto stored = document::store::authorship(database, "/a.md").value();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->digest, "d2");
  // A span lists from, to and at in that order, and a negative `at` survives storage.
  EXPECT_EQ(stored->spans, (std::vector<Span>{{1, 2, 3}, {5, 9, -1}}));
  EXPECT_EQ(edits::write_spans(stored->spans),
            R"([{"from":1,"to":2,"at":3},{"from":5,"to":9,"at":-1}])");
}

// Storing no spans removes the row, digest included, so the path then reads as never stored.
// Forgetting a path that has no row also succeeds.
TEST_F(Authorship, AnEmptyListForgetsTheRow) {
  auto database = open();
  ASSERT_TRUE(document::store::set_authorship(database, "/a.md", "d1", {{0, 4, 10}}));
  ASSERT_TRUE(document::store::set_authorship(database, "/a.md", "d1", {}));
  EXPECT_EQ(document::store::authorship(database, "/a.md").value(), std::nullopt);
  ASSERT_TRUE(document::store::forget_authorship(database, "/never.md"));
}

// The three texts are an object where a list belongs, a span without `at`, and a span that gives
// `at` twice.
TEST_F(Authorship, StoredRangesThatDoNotReadAreInvalid) {
  auto database = open();
  for (const char* ranges :
       {R"({"from":1})", R"([{"from":1,"to":2}])", R"([{"from":1,"to":2,"at":3,"at":4}])"}) {
    // Written with SQL because `set_authorship` takes spans and could not produce such text. Each
    // turn replaces the row of the one before.
    ASSERT_TRUE(database.with([&](Connection& connection) {
      return connection.run("INSERT OR REPLACE INTO authorship VALUES('/a.md','d',?1)", ranges);
    }));
    auto read = document::store::authorship(database, "/a.md");
    ASSERT_FALSE(read) << ranges;
    EXPECT_TRUE(read.error().is(error::Kind::Invalid)) << read.error().debug();
  }
}

// Each row's digest is its own starting path, so after the moves the digest tells where a row came
// from. `/docs-old/b.md` shares the leading characters of `/docs` but is not under it, and must
// stay put.
TEST_F(Authorship, RelocateMovesRowsAtOrUnderThePath) {
  auto database = open();
  for (const char* path :
       {"/docs", "/docs/a.md", "/docs-old/b.md", "/archive/docs/a.md", "/single.md"}) {
    ASSERT_TRUE(document::store::set_authorship(database, path, path, {{0, 1, 2}}));
  }
  ASSERT_TRUE(document::store::relocate_authorship(database, "/docs", "/archive/docs"));
  // The path may also be a single file with nothing beneath it.
  ASSERT_TRUE(document::store::relocate_authorship(database, "/single.md", "/moved.md"));
  EXPECT_EQ(document::store::authorship(database, "/archive/docs").value()->digest, "/docs");
  EXPECT_EQ(document::store::authorship(database, "/archive/docs/a.md").value()->digest,
            "/docs/a.md");  // the moved row wins
  EXPECT_EQ(document::store::authorship(database, "/docs-old/b.md").value()->digest,
            "/docs-old/b.md");
  EXPECT_EQ(document::store::authorship(database, "/docs/a.md").value(), std::nullopt);
  EXPECT_EQ(document::store::authorship(database, "/moved.md").value()->digest, "/single.md");
}

}  // namespace
}  // namespace kimbet::document::store
