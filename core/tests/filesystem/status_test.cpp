/*
 * Sets up files and links in a fresh scratch folder and checks how the status calls sort what they
 * find: a status, an ok result holding nothing, or an error. The first test follows links, while
 * the second reads a link itself and so succeeds even where its target is missing.
 */
#include "filesystem/status.h"

#include <gtest/gtest.h>

#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

using testing::Scratch;

TEST(Status, NothingThereIsToldApartFromAFailure) {
  Scratch scratch;
  testing::put(scratch / "file.md", "text");
  std::filesystem::create_symlink("file.md", scratch / "link");
  std::filesystem::create_symlink("gone.md", scratch / "dangling");

  const auto file = status_if_any(scratch / "link");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file.value());
  EXPECT_TRUE(S_ISREG(file.value()->st_mode)) << "a link is followed";

  for (const char* absent : {"gone.md", "dangling"}) {
    const auto nothing = status_if_any(scratch / absent);
    ASSERT_TRUE(nothing) << absent;
    EXPECT_FALSE(nothing.value()) << absent;
  }
  // A regular file in the middle of a path gives ENOTDIR, not ENOENT, so it counts as a failure
  // and not as absence.
  const auto through_a_file = status_if_any(scratch / "file.md" / "x");
  ASSERT_FALSE(through_a_file);
  EXPECT_TRUE(through_a_file.error().is(error::Kind::Io));
}

TEST(Status, ALinksOwnStatusIsReadWhereverItPoints) {
  Scratch scratch;
  std::filesystem::create_symlink("gone.md", scratch / "dangling");
  const auto link = link_status_of(scratch / "dangling");
  ASSERT_TRUE(link);
  EXPECT_TRUE(S_ISLNK(link.value().st_mode));
  EXPECT_FALSE(status_of(scratch / "dangling"));
  const auto missing = link_status_of(scratch / "gone.md");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(error::Kind::Io));
}

}  // namespace
}  // namespace kimbet::filesystem
