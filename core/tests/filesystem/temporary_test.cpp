// The one name form of our temporary files, and the sweep that removes only stale ones of
// ours: never a live write's, never anybody else's.

#include "filesystem/temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filesystem/scratch.h"

namespace kimbet::filesystem {
namespace {

using testing::names_in;
using testing::put;

TEST(TemporaryNames, TheFormIsOursAndNothingNearIt) {
  const struct {
    std::string name;
    bool ours;
  } cases[] = {
      {".kimbet-Ab3dEf9Z.tmp", true},
      {".kimbet-00000000.tmp", true},
      {".kimbet-Ab3dEf9.tmp", false},    // one letter short
      {".kimbet-Ab3dEf9Zq.tmp", false},  // one letter over
      {".kimbet-Ab3d-f9Z.tmp", false},
      {".kimbet-Ab3dEf9Z.tmp~", false},
      {"kimbet-Ab3dEf9Z.tmp", false},
      {".tmpAb3dEf", false},  // another program's form
      {"x.tmp", false},
      {".kimbet-Ab3dEf9Z", false},
  };
  for (const auto& [name, ours] : cases) EXPECT_EQ(is_temporary_name(name), ours) << name;

  for (int i = 0; i < 100; ++i) {
    const std::string made = temporary_name();
    EXPECT_TRUE(is_temporary_name(made)) << made;
  }
}

TEST(TemporaryFiles, ASweepRemovesOnlyStaleOnesOfOurs) {
  testing::Scratch scratch;
  // Stale: made and given up unlocked, as by a process that was killed.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(create_temporary(scratch.root()));
  // Live: a write in progress holds its lock.
  auto live = create_temporary(scratch.root());
  ASSERT_TRUE(live);
  // Not ours, whatever they look like.
  const std::vector<std::string> foreign = {"x.tmp", ".tmpAb3dEf", "doc.md", ".kimbet-Ab3dEf9.tmp"};
  for (const auto& name : foreign) put(scratch / name, "theirs");
  std::filesystem::create_directory(scratch / ".kimbet-Folder00.tmp");
  std::filesystem::create_symlink(scratch / "doc.md", scratch / ".kimbet-Symlink0.tmp");

  EXPECT_EQ(names_in(scratch.root()).size(), 3 + foreign.size() + 2);
  EXPECT_EQ(sweep_temporaries(scratch.root()), 2u);
  std::vector<std::string> left = foreign;
  left.push_back(live->path.filename().string());
  left.push_back(".kimbet-Folder00.tmp");
  left.push_back(".kimbet-Symlink0.tmp");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names_in(scratch.root()), left);
  for (const auto& name : foreign) EXPECT_EQ(testing::take(scratch / name), "theirs") << name;

  // Once its write ends without placing it, the live one is stale too.
  live->file.reset();
  EXPECT_EQ(sweep_temporaries(scratch.root()), 1u);
  EXPECT_EQ(sweep_temporaries(scratch / "missing"), 0u);
}

TEST(TemporaryFiles, ANewOneIsPrivateAndLockedByItsWrite) {
  testing::Scratch scratch;
  const mode_t before = ::umask(0);
  auto made = create_temporary(scratch.root());
  ::umask(before);
  ASSERT_TRUE(made);
  struct stat status {};
  ASSERT_EQ(::stat(made->path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const int other = ::open(made->path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

}  // namespace
}  // namespace kimbet::filesystem
