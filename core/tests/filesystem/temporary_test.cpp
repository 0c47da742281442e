// The one name form of our temporary files, and the sweep that removes only stale ones of
// ours: never a live write's, never anybody else's.

#include "filesystem/temporary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  std::filesystem::create_directory(scratch / ".kimbet-Folder00.tmp");
  put(scratch / ".kimbet-Folder00.tmp" / "image-1.png", "a picture");
  put(scratch / ".kimbet-Gone0000.tmp.printing", "a print whose write is gone");
  // Live: a write in progress holds its lock, and what is named after it lives as long.
  auto live = create_temporary(scratch.root());
  ASSERT_TRUE(live);
  auto live_folder = create_temporary_folder(scratch.root(), 0777);
  ASSERT_TRUE(live_folder);
  const std::string printing = live->path.filename().string() + ".printing";
  put(scratch / printing, "printing");
  // Not ours, whatever they look like.
  const std::vector<std::string> foreign = {"x.tmp", ".tmpAb3dEf", "doc.md", ".kimbet-Ab3dEf9.tmp",
                                            ".kimbet-Ab3dEf9.tmp.printing"};
  for (const auto& name : foreign) put(scratch / name, "theirs");
  std::filesystem::create_symlink(scratch / "doc.md", scratch / ".kimbet-Symlink0.tmp");
  std::filesystem::create_symlink(scratch / "doc.md", scratch / ".kimbet-Symlink0.tmp.printing");

  EXPECT_EQ(names_in(scratch.root()).size(), 2 + 2 + 3 + foreign.size() + 2);
  EXPECT_EQ(sweep_temporaries(scratch.root()), 4u);
  std::vector<std::string> left = foreign;
  left.push_back(live->path.filename().string());
  left.push_back(live_folder->path.filename().string());
  left.push_back(printing);
  left.push_back(".kimbet-Symlink0.tmp");
  left.push_back(".kimbet-Symlink0.tmp.printing");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names_in(scratch.root()), left);
  for (const auto& name : foreign) EXPECT_EQ(testing::take(scratch / name), "theirs") << name;
  EXPECT_EQ(testing::take(scratch / "doc.md"), "theirs");

  // Once their writes end without placing them, the live ones are stale too.
  live->file.reset();
  live_folder->file.reset();
  EXPECT_EQ(sweep_temporaries(scratch.root()), 3u);
  EXPECT_EQ(sweep_temporaries(scratch / "missing"), 0u);
}

// A set record left by a write killed while it moved its files in: the sweep moves in what
// is still under temporary names, never over anything, and then removes the record.
TEST(TemporaryFiles, ASweepFinishesTheMovesOfAStaleSetRecord) {
  testing::Scratch scratch;
  std::vector<Move> moves;
  std::vector<TemporaryFile> held;  // by the write, until it is killed
  for (const char* name : {"page-1.png", "page-2.png", "page-3.png", "taken.png"}) {
    auto made = create_temporary(scratch.root());
    ASSERT_TRUE(made);
    ASSERT_EQ(::write(made->file.get(), name, std::strlen(name)), std::strlen(name));
    moves.push_back({made->path.filename().string(), name});
    held.push_back(std::move(made).value());
  }
  // The first was moved in before the kill; the name of the last was taken meanwhile.
  std::filesystem::rename(scratch / moves[0].temporary, scratch / moves[0].name);
  put(scratch / "taken.png", "theirs");
  // Lines a record of ours never holds are passed over.
  const std::string strays = "../x/" + moves[1].temporary + "\n" + moves[2].temporary + "/../up\n";
  auto record = create_temporary(scratch.root());
  ASSERT_TRUE(record);
  const std::string text = set_record(moves) + strays;
  ASSERT_EQ(::write(record->file.get(), text.data(), text.size()), text.size());

  EXPECT_EQ(sweep_temporaries(scratch.root()), 0u);  // the write holds them all
  record->file.reset();
  held.clear();
  EXPECT_EQ(sweep_temporaries(scratch.root()), 2u);  // the record and the last one's file
  EXPECT_EQ(names_in(scratch.root()),
            (std::vector<std::string>{"page-1.png", "page-2.png", "page-3.png", "taken.png"}));
  EXPECT_EQ(testing::take(scratch / "page-2.png"), "page-2.png");
  EXPECT_EQ(testing::take(scratch / "page-3.png"), "page-3.png");
  EXPECT_EQ(testing::take(scratch / "taken.png"), "theirs");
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
