// Exports into folders the system itself refuses: one on a file system that is full and one
// mounted read-only. Each fails the job and leaves the old page whole and nothing beside it.
// Mounting needs a mount namespace of the suite's own (its CTest entry runs it under
// core/tests/filesystem/own_mounts); anywhere else the cases are skipped, as a mount there
// would be the host's.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "filesystem/mount_namespace.h"
#include "fixture.h"

namespace kimbet::conversion_jobs::testing {
namespace {

using nlohmann::json;

class ExportMounts : public ConversionTest {
 protected:
  void SetUp() override {
    if (!kimbet::testing::own_mount_namespace())
      GTEST_SKIP() << "needs a mount namespace of its own: "
                   << kimbet::testing::no_mount_namespace();
    ConversionTest::SetUp();
    std::filesystem::create_directories(folder);
    // 64 KiB: room for the old page, not for a picture of 200 KiB.
    if (::mount("kimbet-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
      GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted = true;
    kimbet::testing::put(folder / "notes.html", "old page");
  }
  void TearDown() override {
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    if (engine) ConversionTest::TearDown();
  }

  // Exports a document with a picture too large for the folder into it.
  json export_into_folder() {
    kimbet::testing::put(scratch / "large.png", kPng + std::string(200 * 1024, '\0'));
    const std::string id = open("main", scratch / "notes.md", "# Notes\n\n![big](large.png)\n");
    return exported("main", exporting(id, folder / "notes.html", "html"));
  }

  std::filesystem::path folder = scratch / "mounted";
  bool mounted = false;
};

TEST_F(ExportMounts, AFullFileSystemFailsTheExportAndKeepsTheOldPage) {
  const json progress = export_into_folder();
  EXPECT_EQ(progress["state"], "error") << progress;
  EXPECT_EQ(progress["error"]["code"], "Io") << progress;
  EXPECT_EQ(progress["error"]["message"], "No space left on device");
  EXPECT_EQ(kimbet::testing::take(folder / "notes.html"), "old page");
  EXPECT_EQ(kimbet::testing::names_in(folder), std::vector<std::string>{"notes.html"});
}

TEST_F(ExportMounts, AReadOnlyFolderFailsTheExportAndKeepsTheOldPage) {
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const json progress = export_into_folder();
  EXPECT_EQ(progress["state"], "error") << progress;
  EXPECT_EQ(progress["error"]["code"], "Io") << progress;
  EXPECT_EQ(progress["error"]["message"], "Read-only file system");
  EXPECT_EQ(kimbet::testing::take(folder / "notes.html"), "old page");
  EXPECT_EQ(kimbet::testing::names_in(folder), std::vector<std::string>{"notes.html"});
}

}  // namespace
}  // namespace kimbet::conversion_jobs::testing
