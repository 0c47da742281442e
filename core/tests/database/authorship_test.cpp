// Authorship rows of saved files.

#include "fixture.h"

namespace kimbet::database {
namespace {

using Authorship = testing::DataFolder;
using document::Span;

// Checks how the database keeps one authorship row for a path, made of a digest and its spans:
// storing, replacing, forgetting, refusing malformed ranges and moving rows along with their
// files.
TEST_F(Authorship, StoredSpansComeBackWithTheirDigest) {
  auto database = open();
  EXPECT_EQ(database.authorship("/a.md").value(), std::nullopt);
  ASSERT_TRUE(database.set_authorship("/a.md", "d1", {{0, 4, 10}}));
  // A second store for the same path replaces both digest and spans; nothing of "d1" is merged in.
  ASSERT_TRUE(database.set_authorship("/a.md", "d2", {{1, 2, 3}, {5, 9, -1}}));
  const auto stored = database.authorship("/a.md").value();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->digest, "d2");
  EXPECT_EQ(stored->spans, (std::vector<Span>{{1, 2, 3}, {5, 9, -1}}));
  EXPECT_EQ(write_spans(stored->spans), R"([{"from":1,"to":2,"at":3},{"from":5,"to":9,"at":-1}])");
}

TEST_F(Authorship, AnEmptyListForgetsTheRow) {
  auto database = open();
  ASSERT_TRUE(database.set_authorship("/a.md", "d1", {{0, 4, 10}}));
  ASSERT_TRUE(database.set_authorship("/a.md", "d1", {}));
  EXPECT_EQ(database.authorship("/a.md").value(), std::nullopt);
  // Forgetting a path that has no row succeeds.
  ASSERT_TRUE(database.forget_authorship("/never.md"));
}

TEST_F(Authorship, StoredRangesThatDoNotReadAreInvalid) {
  auto database = open();
  // In turn: an object where a list is needed, a span without "at", and a span that gives "at"
  // twice.
  for (const char* ranges : {R"({"from":1})", R"([{"from":1,"to":2}])", R"([{"from":1,"to":2,"at":3,"at":4}])"}) {
    ASSERT_TRUE(database.with([&](Connection& connection) {
      // Written by SQL because set_authorship takes typed spans and could not store such text.
      return connection.run("INSERT OR REPLACE INTO authorship VALUES('/a.md','d',?1)", ranges);
    }));
    auto read = database.authorship("/a.md");
    ASSERT_FALSE(read) << ranges;
    EXPECT_TRUE(read.error().is(error::Kind::Invalid)) << read.error().debug();
  }
}

TEST_F(Authorship, RelocateMovesRowsAtOrUnderThePath) {
  auto database = open();
  // "/docs-old" only shares its first letters with "/docs" and must stay, while
  // "/archive/docs/a.md" already occupies a destination. Each digest is the row's first path, so
  // it tells later which row arrived.
  for (const char* path : {"/docs", "/docs/a.md", "/docs-old/b.md", "/archive/docs/a.md", "/single.md"}) {
    ASSERT_TRUE(database.set_authorship(path, path, {{0, 1, 2}}));
  }
  ASSERT_TRUE(database.relocate_authorship("/docs", "/archive/docs"));
  ASSERT_TRUE(database.relocate_authorship("/single.md", "/moved.md"));
  EXPECT_EQ(database.authorship("/archive/docs").value()->digest, "/docs");
  EXPECT_EQ(database.authorship("/archive/docs/a.md").value()->digest, "/docs/a.md");  // the moved row wins
  EXPECT_EQ(database.authorship("/docs-old/b.md").value()->digest, "/docs-old/b.md");
  EXPECT_EQ(database.authorship("/docs/a.md").value(), std::nullopt);
  EXPECT_EQ(database.authorship("/moved.md").value()->digest, "/single.md");
}

}  // namespace
}  // namespace kimbet::database
