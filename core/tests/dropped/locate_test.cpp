/*
 * These tests check `locate`, which looks for a dropped file by name, size and modification time
 * in the given folders and, failing that, one level below them. The fixture makes files under a
 * scratch root, stamps each with a time near `kTime`, and asks `find` for a 5-byte file of that
 * time. A result is the one matching path; no match and several different matches both give
 * `nullopt`.
 */
#include "dropped/locate.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "filesystem/paths.h"
#include "filesystem/scratch.h"

namespace kimbet::dropped {
namespace {

constexpr std::int64_t kTime = 1'700'000'000'000;  // ms

using namespace std::chrono_literals;

class Locating : public ::testing::Test {
 protected:
  // `root` is built from `scratch`, so `scratch` has to stay declared before it.
  Locating() : root(*filesystem::canonical(scratch.root())) {}

  // A 5-byte file whose modification time is kTime + offset milliseconds.
  std::filesystem::path make(const std::filesystem::path& relative, std::int64_t offset = 0) {
    const auto path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    testing::put(path, "bytes");
    const std::int64_t ms = kTime + offset;
    // Both the access and the modification time are set, split into seconds and nanoseconds: an
    // offset of 1,500 gives 1,700,000,001 s and 500,000,000 ns.
    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000},
                                      {ms / 1000, (ms % 1000) * 1'000'000}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }
  // The time budget is far beyond what the walks here take, even on a loaded machine under
  // the sanitizers: these cases are about what is found, not about time.
  std::optional<std::filesystem::path> find(const std::vector<std::filesystem::path>& folders,
                                            std::string name = "drop.md",
                                            std::uint64_t limit = 2'000) {
    // The 5 is the length of "bytes", which `make` writes; changing one means changing the other.
    return locate(folders, {std::move(name), 5, kTime}, limit, 60s);
  }

  testing::Scratch scratch;
  std::filesystem::path root;
};

TEST_F(Locating, FindsAFileWithinTwoSecondsOfItsTime) {
  make("a/drop.md", 1'500);
  make("b/drop.md", 2'500);
  EXPECT_EQ(find({root / "a"}), root / "a/drop.md");
  EXPECT_EQ(find({root / "b"}), std::nullopt);
  EXPECT_EQ(find({root / "a"}, "DROP.md"), std::nullopt);
  // Name and time fit here, so the size of 6 alone rules the file out.
  EXPECT_EQ(locate({root / "a"}, {"drop.md", 6, kTime}, 2'000, 60s), std::nullopt);
}

TEST_F(Locating, TheSameFileTwiceIsOneAndTwoFilesAreAmbiguous) {
  make("a/drop.md");
  std::filesystem::create_directory_symlink(root / "a", root / "via");
  // Three spellings of one folder lead to one file, which is no ambiguity; the path comes back as
  // the first folder spells it.
  EXPECT_EQ(find({root / "a", root / "via", root / "a/."}), root / "a/drop.md");
  make("b/drop.md");
  EXPECT_EQ(find({root / "a", root / "b"}), std::nullopt);
}

TEST_F(Locating, LooksOneLevelDownOnlyWhenTheRootsHoldNoMatch) {
  make("root/sub/drop.md");
  make("root/.hidden/deep/drop.md");
  EXPECT_EQ(find({root / "root"}), root / "root/sub/drop.md");
  make("root/drop.md");
  // The copy in `sub` is still there, so the match in the root has to win outright instead of
  // making two.
  EXPECT_EQ(find({root / "root"}), root / "root/drop.md");
  // Neither file is in reach: one lies two levels down, the other one level down but in a folder
  // whose name starts with a dot.
  make("other/one/two/drop.md");
  make("other/.hidden/drop.md");
  EXPECT_EQ(find({root / "other"}), std::nullopt);
}

TEST_F(Locating, LinksCountByWhatTheyPointTo) {
  const auto real = make("store/real.md");
  std::filesystem::create_directory(root / "desk");
  std::filesystem::create_symlink(real, root / "desk/drop.md");
  EXPECT_EQ(find({root / "desk"}), root / "desk/drop.md");
  std::filesystem::create_directory(root / "desk2");
  // The name matches, but the link leads to a folder, which is no file to find.
  std::filesystem::create_directory_symlink(root / "store", root / "desk2/drop.md");
  EXPECT_EQ(find({root / "desk2"}), std::nullopt);
}

TEST_F(Locating, UnusableFoldersAndTheEntryLimit) {
  make("file.md");
  EXPECT_EQ(find({root / "missing", root / "file.md"}), std::nullopt);
  EXPECT_EQ(find({}), std::nullopt);
  // The budget is shared: 2,001 entries in the root spend it before the subfolder holding
  // the match is reached.
  std::filesystem::create_directory(root / "many");
  for (int i = 0; i < 2'001; ++i) testing::put(root / "many" / fmt::format("f{}", i), "");
  make("many/sub/drop.md");
  // The same tree is found with a larger limit, so the failure below comes from the limit of 2,000
  // alone.
  EXPECT_EQ(find({root / "many"}, "drop.md", 1'000'000), root / "many/sub/drop.md");
  EXPECT_EQ(find({root / "many"}), std::nullopt);
}

}  // namespace
}  // namespace kimbet::dropped
