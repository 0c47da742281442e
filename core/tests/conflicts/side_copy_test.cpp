/*
 * Checks the path that side_copy() proposes for a second copy of a document: the same folder, then
 * the name, a tag, a fresh UUID and an extension. Paths that lack a folder or a file name are
 * refused with an error.
 */
#include "conflicts/side_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kimbet::conflicts {
namespace {

using ::testing::MatchesRegex;

// The fixed 4 opening the third group is the version digit of a random UUID.
constexpr std::string_view kUuid = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}";

TEST(SideCopy, IsNamedAfterTheFileBesideIt) {
  struct Case {
    std::string path;
    std::string tag;
    std::string head;  // before the UUID
    std::string tail;  // after it
  };
  // Only the part from the last dot is the extension, so "notes.v2" stays whole. Names without a
  // usable one get ".md": "README", ".hidden" with its leading dot, and "notes.", which keeps its
  // own dot.
  const Case cases[] = {
      {"/docs/notes.md", "mine", "notes.conflict-mine-", ".md"},
      {"/docs/notes.v2.markdown", "disk", "notes.v2.conflict-disk-", ".markdown"},
      {"/docs/README", "disk", "README.conflict-disk-", ".md"},
      {"/docs/.hidden", "mine", ".hidden.conflict-mine-", ".md"},
      {"/docs/notes.", "mine", "notes..conflict-mine-", ".md"},
      {"relative/a.txt", "mine", "a.conflict-mine-", ".txt"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = c.path;
    const auto copy = side_copy(path, c.tag);
    ASSERT_TRUE(copy.ok()) << c.path;
    EXPECT_EQ(copy->parent_path(), path.parent_path()) << c.path;
    const std::string name = copy->filename().string();
    EXPECT_TRUE(name.starts_with(c.head) && name.ends_with(c.tail)) << name;
    EXPECT_THAT(name.substr(c.head.size(), name.size() - c.head.size() - c.tail.size()),
                MatchesRegex(std::string(kUuid)));
  }
  // Two calls for the same path must not give the same name.
  EXPECT_NE(*side_copy("/docs/a.md", "mine"), *side_copy("/docs/a.md", "mine"));
}

TEST(SideCopy, NeedsAFolder) {
  // "a.md" has no parent folder, "/" has no file name, and the empty path has neither.
  for (const char* path : {"a.md", "/", ""}) {
    const auto copy = side_copy(path, "mine");
    ASSERT_FALSE(copy.ok()) << path;
    EXPECT_EQ(copy.error(),
              error::Error(messages::Message("backend.invalid").label("subject", "backend.path")))
        << path;
  }
}

}  // namespace
}  // namespace kimbet::conflicts
