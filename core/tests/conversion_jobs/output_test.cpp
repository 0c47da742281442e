// What exports leave on disk: the HTML page with its pictures' folder, the warnings of
// pictures that cannot be used, and the output protocol: a target changed while the job
// ran answers Conflict and keeps the other program's file, and a failed export leaves the
// old target, no temporary file and no half folder.

#include <cerrno>
#include <string>
#include <vector>

#include "filesystem/write_ops.h"
#include "fixture.h"

namespace kimbet::conversion_jobs::testing {
namespace {

using nlohmann::json;

// The names in `folder` that are neither of `expected`, nor what the engine keeps.
std::vector<std::string> strays(const std::filesystem::path& folder,
                                const std::vector<std::string>& expected) {
  std::vector<std::string> found;
  for (const std::string& name : kimbet::testing::names_in(folder))
    if (name != "data" && std::find(expected.begin(), expected.end(), name) == expected.end())
      found.push_back(name);
  return found;
}

class ExportOutput : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    kimbet::testing::put(scratch / "dot.png", kPng);
  }
};

TEST_F(ExportOutput, UnusablePicturesWarnOnceEachInOrder) {
  // One byte over the size a picture may have.
  kimbet::testing::put(scratch / "large.png", kPng + std::string(8'388'609 - kPng.size(), '\0'));
  const std::string id =
      open("main", scratch / "notes.md",
           "![d](large.png)\n\n"
           "![c](data:image/svg+xml,<svg/>)\n\n![b](https://example.invalid/b.png)"
           "\n\n![a](missing.png) ![a](missing.png) ![a](missing.png)\n\n"
           "![fine](dot.png)\n");
  printer->let_all_go();
  const json progress = exported("main", exporting(id, scratch / "notes.pdf", "pdf"));
  ASSERT_EQ(progress["state"], "done") << progress;
  std::vector<std::string> alts;
  for (const json& warning : progress["warnings"]) {
    EXPECT_EQ(warning["key"], "backend.exportImage");
    EXPECT_TRUE(warning.contains("details")) << warning;
    alts.push_back(warning["values"]["alt"].get<std::string>());
  }
  EXPECT_EQ(alts, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(progress["warnings"][0]["details"]["message"]["key"], "backend.imageMissing");
  EXPECT_EQ(progress["warnings"][3]["details"]["message"]["key"], "ui.imageLimit");
}

TEST_F(ExportOutput, AnHtmlPageHasItsPicturesInAFolderBesideIt) {
  const std::string id = open("main", scratch / "notes.md",
                              "# Notes\n\n![one](dot.png)\n\n![two](dot.png)\n\n"
                              "![far](https://example.invalid/far.png)\n\nNoted.[^1]\n\n"
                              "[^1]: As drawn: ![three](dot.png)\n\n"
                              // Said to be a PNG, but a GIF by its bytes.
                              "![gif](data:image/png;base64,R0lGODlhAQABAAAAACw=)\n");
  const json progress = exported("main", exporting(id, scratch / "notes.html", "html"));
  ASSERT_EQ(progress["state"], "done") << progress;
  EXPECT_EQ(progress["warnings"].size(), 1U);
  const std::string folder = "notes-resources";
  EXPECT_EQ(kimbet::testing::names_in(scratch / folder),
            (std::vector<std::string>{"image-1.png", "image-2.png", "image-3.png", "image-4.gif"}));
  EXPECT_EQ(kimbet::testing::take(scratch / folder / "image-2.png"), kPng);
  const std::string page = kimbet::testing::take(scratch / "notes.html");
  EXPECT_NE(page.find("src=\"" + folder + "/image-1.png\""), std::string::npos) << page;
  EXPECT_NE(page.find("src=\"" + folder + "/image-2.png\""), std::string::npos) << page;
  // A picture in a note is carried like the others.
  EXPECT_NE(page.find("src=\"" + folder + "/image-3.png\""), std::string::npos) << page;
  EXPECT_EQ(page.find("example.invalid"), std::string::npos);
  EXPECT_EQ(strays(scratch.root(), {"dot.png", "notes.md", "notes.html", folder}),
            std::vector<std::string>{});

  // Without pictures there is no folder.
  const std::string bare = open("main", scratch / "bare.md", "Words only.\n");
  EXPECT_EQ(exported("main", exporting(bare, scratch / "bare.html", "html"))["state"], "done");
  EXPECT_EQ(
      strays(scratch.root(), {"dot.png", "notes.md", "notes.html", folder, "bare.md", "bare.html"}),
      std::vector<std::string>{});
}

// The target as another program leaves it while the printer holds the job.
TEST_F(ExportOutput, ATargetChangedWhileTheJobRanIsAConflict) {
  const std::string id = open("main", scratch / "notes.md", "# Notes\n");
  enum class Change { Appears, Vanishes, Rewritten };
  const struct Case {
    Change change;
    bool existed;
  } cases[] = {{Change::Appears, false}, {Change::Vanishes, true}, {Change::Rewritten, true}};
  int prints = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    const auto target = scratch / "out.pdf";
    std::filesystem::remove(target);
    if (c.existed) kimbet::testing::put(target, "old");
    const json job = reply("main", exporting(id, target, "pdf"));
    printer->wait_for_print(++prints);
    switch (c.change) {
      case Change::Appears:
      case Change::Rewritten:
        kimbet::testing::put(target, "theirs, longer");
        break;
      case Change::Vanishes:
        std::filesystem::remove(target);
        break;
    }
    printer->let_go();
    const json progress = finished("main", job);
    EXPECT_EQ(progress["state"], "error");
    EXPECT_EQ(progress["error"]["code"], "Conflict");
    if (c.change == Change::Vanishes)
      EXPECT_FALSE(std::filesystem::exists(target));
    else
      EXPECT_EQ(kimbet::testing::take(target), "theirs, longer");
    EXPECT_EQ(strays(scratch.root(), {"dot.png", "notes.md", "out.pdf"}),
              std::vector<std::string>{});
    reply("main", {{"type", "releaseConversion"}, {"id", job}});
  }
}

// Each way a write fails leaves the old page, its pictures, and nothing else.
TEST_F(ExportOutput, AFailedHtmlExportLeavesTheOldPageAndNoFolder) {
  const std::string id = open("main", scratch / "notes.md", "![one](dot.png)\n");
  kimbet::testing::put(scratch / "notes.html", "old page");
  kimbet::testing::put_with_folders(scratch / "notes-resources" / "image-7.png", "old picture");
  const filesystem::WriteOps saved = filesystem::write_ops();
  filesystem::write_ops().renameat = [](int, const char*, int, const char*) {
    errno = EIO;
    return -1;
  };
  const json progress = exported("main", exporting(id, scratch / "notes.html", "html"));
  filesystem::write_ops() = saved;
  EXPECT_EQ(progress["state"], "error");
  EXPECT_EQ(progress["error"]["code"], "Io");
  EXPECT_EQ(kimbet::testing::take(scratch / "notes.html"), "old page");
  EXPECT_EQ(kimbet::testing::names_in(scratch / "notes-resources"),
            std::vector<std::string>{"image-7.png"});
  EXPECT_EQ(strays(scratch.root(), {"dot.png", "notes.md", "notes.html", "notes-resources"}),
            std::vector<std::string>{});
}

TEST_F(ExportOutput, ATargetFolderRemovedDuringTheJobFailsIt) {
  const std::string id = open("main", scratch / "notes.md", "# Notes\n");
  const auto folder = scratch / "gone";
  std::filesystem::create_directories(folder);
  const json job = reply("main", exporting(id, folder / "out.pdf", "pdf"));
  printer->wait_for_print();
  std::filesystem::remove_all(folder);
  printer->let_go();
  const json progress = finished("main", job);
  EXPECT_EQ(progress["state"], "error");
  EXPECT_EQ(progress["error"]["code"], "Io");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace kimbet::conversion_jobs::testing
