// The workspace file index rows.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database/fixture.h"
#include "search/store.h"

namespace kimbet::search::store {
namespace {

using FileIndex = database::testing::DataFolder;
using Paths = std::vector<std::string>;

TEST_F(FileIndex, IndexBatchIsAllOrNothing) {
  auto database = open();
  ASSERT_TRUE(index_batch(database, "/w", {{"/w/a.md", 1}, {"/w/b.md", 2}}));
  ASSERT_TRUE(index_batch(database, "/v", {{"/w/a.md", 9}}));
  ASSERT_TRUE(index_batch(database, "/w", {{"/w/a.md", 3}}));
  // The largest unsigned 64-bit number does not fit a signed 64-bit column, so the second row
  // fails and the valid c.md before it must vanish too.
  auto failed = index_batch(
      database, "/w", {{"/w/c.md", 4}, {"/w/d.md", std::numeric_limits<std::uint64_t>::max()}});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is(error::Kind::Database));
  ASSERT_TRUE(index_batch(database, "/w", {}));
  // Workspace and path together identify a row: /w/a.md keeps 9 under /v while its size under /w
  // goes from 1 to 3.
  const Paths rows{"/v /w/a.md 9", "/w /w/a.md 3", "/w /w/b.md 2"};
  EXPECT_EQ(
      column(database, "SELECT workspace||' '||path||' '||bytes FROM files ORDER BY 1").value(),
      rows);

  ASSERT_TRUE(index_remove(database, "/w", "/w/b.md"));
  // Removing a path that has no row counts as success.
  ASSERT_TRUE(index_remove(database, "/w", "/w/none.md"));
  ASSERT_TRUE(clear_index(database, "/v"));
  EXPECT_EQ(column(database, "SELECT workspace||' '||path FROM files").value(),
            (Paths{"/w /w/a.md"}));
}

}  // namespace
}  // namespace kimbet::search::store
