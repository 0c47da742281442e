// Renaming without replacing.

#include <filesystem>
#include <string>

#include "filesystem/rename.h"
#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

namespace fs = std::filesystem;

// Tries to rename one file onto a regular file, a folder and a dangling link; each try must give
// file_exists and leave the source as it was. Only then is it moved to a free name, so the last
// call, from a name now gone, reports a missing source instead.
TEST(RenameApart, NeverReplacesWhatStandsThere) {
  testing::Scratch scratch;
  testing::put(scratch / "a.md", "mine");
  testing::put(scratch / "b.md", "theirs");
  fs::create_directory(scratch / "folder");
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  for (const char* taken : {"b.md", "folder", "dangling"}) {
    EXPECT_EQ(rename_apart(scratch / "a.md", scratch / taken), std::errc::file_exists) << taken;
    EXPECT_EQ(testing::take(scratch / "a.md"), "mine");
  }
  EXPECT_EQ(testing::take(scratch / "b.md"), "theirs");

  EXPECT_FALSE(rename_apart(scratch / "a.md", scratch / "c.md"));
  EXPECT_EQ(testing::take(scratch / "c.md"), "mine");
  EXPECT_FALSE(fs::exists(scratch / "a.md"));
  EXPECT_EQ(rename_apart(scratch / "a.md", scratch / "d.md"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kimbet::filesystem
