#include <algorithm>

#include "history/files.h"
#include "history/fixture.h"
#include "history/thinning.h"

namespace kimbet::history::testing {
namespace {

class Thinning : public History {
 protected:
  static constexpr std::int64_t kDay = 86'400;
  static constexpr std::int64_t kNow = 20'000 * kDay + 12 * 3'600;  // noon UTC of some day

  // Unix seconds of hh:mm UTC on the day `days_ago` days before kNow's.
  static std::int64_t day_at(int days_ago, int hours, int minutes = 0) {
    return (kNow / kDay - days_ago) * kDay + hours * 3'600 + minutes * 60;
  }

  std::int64_t thin(std::int64_t now = kNow) {
    auto deleted = store::thin(*database, now);
    EXPECT_TRUE(deleted.ok()) << deleted.error().debug();
    return deleted.ok() ? *deleted : -1;
  }

  // The `at` of every version of the path, oldest first.
  std::vector<std::int64_t> times(const std::filesystem::path& path) {
    std::vector<std::int64_t> out;
    for (const auto& version : versions(path)) out.insert(out.begin(), version.at);
    return out;
  }

  // Sealed versions with texts of their own at the given times.
  void versions_at(const std::vector<std::int64_t>& moments, const std::filesystem::path& path) {
    for (const auto moment : moments) {
      at(moment, path.string() + " at " + std::to_string(moment), "open", &path);
    }
  }
};

TEST_F(Thinning, KeepsTheLastVersionOfEachHourAndNamedOnes) {
  versions_at({day_at(5, 10, 5), day_at(5, 10, 20), day_at(5, 10, 50), day_at(5, 11, 10)}, doc);
  EXPECT_EQ(thin(), 2);
  EXPECT_EQ(times(doc), (std::vector<std::int64_t>{day_at(5, 10, 50), day_at(5, 11, 10)}));

  const auto named = root / "named.md";
  versions_at({day_at(5, 10, 5), day_at(5, 10, 20), day_at(5, 10, 50)}, named);
  ASSERT_TRUE(store::name(*database, versions(named)[1].id, std::string("keep")).ok());
  thin();
  EXPECT_EQ(times(named), (std::vector<std::int64_t>{day_at(5, 10, 20), day_at(5, 10, 50)}));
}

TEST_F(Thinning, RecentVersionsAreAllKept) {
  std::vector<std::int64_t> moments;
  for (int m = 0; m < 50; ++m) moments.push_back(kNow - 23 * 3'600 + m);
  versions_at(moments, doc);
  EXPECT_EQ(thin(), 0);
  EXPECT_EQ(times(doc).size(), 50u);
  // A clock set back: versions "in the future" count as recent.
  const auto future = root / "future.md";
  versions_at({kNow + 10, kNow + 20}, future);
  EXPECT_EQ(thin(), 0);
}

TEST_F(Thinning, OldVersionsKeepOnePerUtcDay) {
  versions_at({day_at(40, 1), day_at(40, 23)}, doc);
  const auto across = root / "across.md";
  versions_at({day_at(41, 23), day_at(40, 1)}, across);
  file("notes/doc.md");
  file("across.md");
  EXPECT_EQ(thin(), 1);
  EXPECT_EQ(times(doc), (std::vector<std::int64_t>{day_at(40, 23)}));
  EXPECT_EQ(times(across).size(), 2u);
  // Neighbours on either side of the 30-day line are in different bands, even in one hour.
  const auto edge = root / "edge.md";
  file("edge.md");
  versions_at({kNow - 2'592'000 - 60, kNow - 2'592'000 + 60}, edge);
  thin();
  EXPECT_EQ(times(edge).size(), 2u);
}

TEST_F(Thinning, HistoriesOfGoneFilesAreDropped) {
  const auto kept = file("kept.md");
  const auto unreachable = root / "unplugged" / "disk.md";  // its folder is not there
  const auto removed = root / "removed.md";                 // its folder is
  for (const auto& path : {kept, unreachable, removed})
    versions_at({day_at(31, 8), day_at(31, 9)}, path);
  EXPECT_EQ(thin(), 2 + 1 + 1);
  EXPECT_EQ(times(kept), (std::vector<std::int64_t>{day_at(31, 9)}));
  EXPECT_EQ(times(unreachable), (std::vector<std::int64_t>{day_at(31, 9)}));
  EXPECT_TRUE(times(removed).empty());
  auto stats = store::stats(*database);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->versions, 2);
  // Only the texts of the two remaining versions are left.
  EXPECT_EQ(blobs(), 2);
}

TEST_F(Thinning, APassWithNothingToDeleteStillSweepsTexts) {
  at(kNow, "current");
  ASSERT_TRUE(exec(*database, "INSERT INTO history_blobs VALUES('unused',x'00',1)").ok());
  EXPECT_EQ(thin(), 0);
  EXPECT_EQ(blobs(), 1);
}

TEST_F(Thinning, GoneMeansNoSuchFileInAReadableFolder) {
  const auto present = file("present.md");
  EXPECT_FALSE(gone(present));
  EXPECT_TRUE(gone(root / "absent.md"));
  EXPECT_FALSE(gone(root / "no-folder" / "absent.md"));
  EXPECT_FALSE(gone(present / "inside-a-file.md"));  // not a folder: ENOTDIR
}

TEST_F(Thinning, TheLoopPassesUntilTheEngineIsGone) {
  versions_at({day_at(5, 10, 5), day_at(5, 10, 20)}, doc);
  int passes = 0;
  std::vector<std::chrono::seconds> sleeps;
  ThinningClock clock{[&] {
                        ++passes;
                        return kNow;
                      },
                      [&](std::chrono::seconds period) {
                        sleeps.push_back(period);
                        // The second wake-up finds the engine gone.
                        if (sleeps.size() == 2) database.reset();
                      }};
  std::weak_ptr<database::Database> handle = database;
  thinning_loop(handle, clock);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(sleeps, (std::vector<std::chrono::seconds>{kThinningPeriod, kThinningPeriod}));
  EXPECT_TRUE(handle.expired());
}

}  // namespace
}  // namespace kimbet::history::testing
