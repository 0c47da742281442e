/*
 * Checks legacy::adopt on real folders in the system's temporary directory, and legacy::theme on
 * plain strings. The fixture clears a root per test and only names the two sibling folders, so a
 * test builds its starting state, runs adopt on the data folder's path and then reads the disk.
 * adopt receives just that one path, so the former folder has to lie beside it under its fixed
 * name. The theme tests touch no disk: one applies the renames alone, the other applies them
 * before the settings' settle rules.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "legacy/legacy.h"

namespace kimbet {
namespace {
namespace fs = std::filesystem;

class LegacyAdopt : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kimbet-legacy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The same seed and test name give the same path again, so leftovers of a run that ended
    // before TearDown have to go first.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Only paths are set here. Neither folder is created, because several tests depend on one or
    // both being absent.
    data_ = root_ / "app.kimbet";
    former_ = root_ / "app.plenk.markdown";
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // adopt looks at it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so the tests compare against
    // non-empty contents to prove that a file is there.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_, data_, former_;
};

TEST_F(LegacyAdopt, FormerFolderBecomesTheDataFolderWithNewDatabaseNames) {
  fs::create_directories(former_ / "recovery");
  write(former_ / "plenk.sqlite3", "db");
  write(former_ / "plenk.sqlite3-wal", "wal");
  write(former_ / "recovery" / "x", "base");
  legacy::adopt(data_);
  EXPECT_FALSE(fs::exists(former_));
  EXPECT_EQ(read(data_ / "kimbet.sqlite3"), "db");
  EXPECT_EQ(read(data_ / "kimbet.sqlite3-wal"), "wal");
  EXPECT_FALSE(fs::exists(data_ / "kimbet.sqlite3-shm"));
  EXPECT_FALSE(fs::exists(data_ / "plenk.sqlite3"));
  EXPECT_EQ(read(data_ / "recovery" / "x"), "base");
}

TEST_F(LegacyAdopt, FormerNameThatIsAFileIsLeftAlone) {
  write(former_, "not a folder");
  legacy::adopt(data_);
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_EQ(read(former_), "not a folder");
}

TEST_F(LegacyAdopt, ExistingDataFolderIsNeverReplaced) {
  // An empty data folder already counts as existing, so the former database must stay where it is.
  fs::create_directories(data_);
  fs::create_directories(former_);
  write(former_ / "plenk.sqlite3", "old");
  legacy::adopt(data_);
  EXPECT_TRUE(fs::exists(former_ / "plenk.sqlite3"));
  EXPECT_TRUE(fs::is_empty(data_));
}

TEST_F(LegacyAdopt, CurrentDatabaseKeepsFormerFilesBeside) {
  fs::create_directories(data_);
  write(data_ / "kimbet.sqlite3", "new");
  // Each file holds its own name as contents, so a swap or an overwrite between them would show.
  for (const char* name : {"plenk.sqlite3", "plenk.sqlite3-wal", "plenk.sqlite3-shm"}) {
    write(data_ / name, name);
  }
  legacy::adopt(data_);
  EXPECT_EQ(read(data_ / "kimbet.sqlite3"), "new");
  for (const char* name : {"plenk.sqlite3", "plenk.sqlite3-wal", "plenk.sqlite3-shm"}) {
    EXPECT_EQ(read(data_ / name), name);
  }
  // A write-ahead file belongs to one database; beside the new one it would be paired with data it
  // was not written for.
  EXPECT_FALSE(fs::exists(data_ / "kimbet.sqlite3-wal"));
}

TEST_F(LegacyAdopt, DatabaseFilesRenamedInPlace) {
  fs::create_directories(data_);
  write(data_ / "plenk.sqlite3", "db");
  write(data_ / "plenk.sqlite3-shm", "shm");
  legacy::adopt(data_);
  EXPECT_EQ(read(data_ / "kimbet.sqlite3"), "db");
  EXPECT_EQ(read(data_ / "kimbet.sqlite3-shm"), "shm");
  EXPECT_FALSE(fs::exists(data_ / "kimbet.sqlite3-wal"));
  // A second start finds nothing to do.
  legacy::adopt(data_);
  EXPECT_EQ(read(data_ / "kimbet.sqlite3"), "db");
}

TEST_F(LegacyAdopt, WriteAheadFileStaysWithADatabaseThatCouldNotMove) {
  fs::create_directories(data_ / "plenk.sqlite3");
  write(data_ / "plenk.sqlite3-wal", "wal");
  // A dangling link reads as no database, and a folder cannot be renamed over it.
  fs::create_symlink(root_ / "nowhere", data_ / "kimbet.sqlite3");
  legacy::adopt(data_);
  EXPECT_TRUE(fs::is_directory(data_ / "plenk.sqlite3"));
  EXPECT_EQ(read(data_ / "plenk.sqlite3-wal"), "wal");
  EXPECT_FALSE(fs::exists(data_ / "kimbet.sqlite3-wal"));
}

TEST_F(LegacyAdopt, MissingEverythingDoesNothing) {
  legacy::adopt(data_);
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST(LegacyTheme, RetiredIdsOnly) {
  // Ids match exactly: a different case or a trailing space keeps "GitHub" and "github " as they
  // are, and current ids pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {{"github", "sky"},
                                                       {"plenk", "kimbet"},
                                                       {"GitHub", "GitHub"},
                                                       {"github ", "github "},
                                                       {"sky", "sky"},
                                                       {"kimbet", "kimbet"},
                                                       {"", ""}};
  for (const auto& [given, expected] : cases) {
    std::string id = given;
    legacy::theme(id);
    EXPECT_EQ(id, expected) << given;
  }
}

// The normalisation after reading the stored record: the renames, then the settle rules.
config::Settings normalised(config::Settings s) {
  legacy::theme(s.theme);
  legacy::theme(s.theme_light);
  legacy::theme(s.theme_dark);
  s.settle_spacing();
  s.settle_heading_rules();
  s.settle_theme();
  return s;
}

TEST(LegacyTheme, SettleRulesAfterTheRenames) {
  config::Settings s;
  s.theme = "plenk";
  s.theme_light = "github";
  s.theme_dark = "plenk";
  const config::Settings unchosen = normalised(s);
  EXPECT_EQ(unchosen.theme, "paper");
  EXPECT_EQ(unchosen.theme_light, "sky");
  EXPECT_EQ(unchosen.theme_dark, "kimbet");
  // normalised works on a copy, so s still holds the old ids here and only the flag differs.
  // Without the flag the main theme ends as "paper"; with it, the renamed "kimbet" stays.
  s.theme_chosen = true;
  const config::Settings chosen = normalised(s);
  EXPECT_EQ(chosen.theme, "kimbet");
  EXPECT_EQ(chosen.theme_dark, "kimbet");
}

}  // namespace
}  // namespace kimbet
