// Renaming without replacing.

#include "support/rename.h"

#include <fcntl.h>

#include <filesystem>
#include <string>

#include "filesystem/scratch.h"
#include "support/descriptor.h"

namespace kimbet::support {
namespace {

namespace fs = std::filesystem;

// Each refused rename must leave both sides alone, so a.md is read again after every attempt and
// b.md after the last.
TEST(RenameApart, NeverReplacesWhatStandsThere) {
  testing::Scratch scratch;
  testing::put(scratch / "a.md", "mine");
  testing::put(scratch / "b.md", "theirs");
  fs::create_directory(scratch / "folder");
  // The link's target does not exist, so a check that follows links would call the name free. The
  // link itself still occupies it.
  fs::create_symlink(scratch / "nowhere", scratch / "dangling");
  // O_PATH is enough here, since the descriptor only serves as the folder that names are resolved
  // against.
  const Descriptor here(::open(scratch.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const int at = here.get();
  for (const char* taken : {"b.md", "folder", "dangling"}) {
    EXPECT_EQ(rename_apart(at, "a.md", at, taken), std::errc::file_exists) << taken;
    EXPECT_EQ(testing::take(scratch / "a.md"), "mine");
  }
  EXPECT_EQ(testing::take(scratch / "b.md"), "theirs");

  EXPECT_FALSE(rename_apart(at, "a.md", at, "c.md"));
  EXPECT_EQ(testing::take(scratch / "c.md"), "mine");
  EXPECT_FALSE(fs::exists(scratch / "a.md"));
  // a.md has already moved to c.md, so now the source is what is missing.
  EXPECT_EQ(rename_apart(at, "a.md", at, "d.md"), std::errc::no_such_file_or_directory);

  // Between folders, each reached by its descriptor.
  const Descriptor inner(::open((scratch / "folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  EXPECT_FALSE(rename_apart(at, "c.md", inner.get(), "c.md"));
  EXPECT_EQ(testing::take(scratch / "folder" / "c.md"), "mine");
}

}  // namespace
}  // namespace kimbet::support
