// Following a moved file or folder in the tables keyed by path.

#include "database/paths.h"
#include "database/fixture.h"

namespace kimbet::database {
namespace {

TEST(Paths, RelocatedFollowsComponentsNotText) {
  struct Case {
    const char *stored, *from, *to, *moved;
  };
  for (const Case& c :
       {Case{"/a/b", "/a/b", "/c", "/c"}, Case{"/a/b/x.md", "/a/b", "/c", "/c/x.md"},
        Case{"/a/bc", "/a/b", "/c", nullptr}, Case{"/a//b/x.md", "/a/b/", "/c", "/c/x.md"},
        Case{"/a", "/a/b", "/c", nullptr}, Case{"/a/b/", "/a/b", "/c", "/c"}}) {
    const auto moved = relocated(c.stored, c.from, c.to);
    SCOPED_TRACE(c.stored);
    if (!c.moved) {
      EXPECT_FALSE(moved);
    } else {
      ASSERT_TRUE(moved);
      EXPECT_EQ(moved->string(), c.moved);
    }
  }
}

}  // namespace
}  // namespace kimbet::database
