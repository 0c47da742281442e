// The files an export leaves, seen from outside: a link at the chosen name is replaced
// itself and what it points at is never written, even by a racer flipping the name; every
// exported file takes the mode a new file gets from the umask, or keeps the mode of the file
// it replaces; an HTML page's pictures live in one folder tied to the page, made only for
// pictures and replaced by the next export; and what killed exports left in a folder goes
// with the next export into it.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "umask.h"

namespace kimbet::conversion_jobs::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

using kimbet::testing::Umask;

class ExportFiles : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    printer->let_all_go();
    kimbet::testing::put(scratch / "dot.png", kPng);
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    for (const char* format : kFormats) {
      kimbet::testing::put(victim(format), "the writer's own file");
      ::chmod(victim(format).c_str(), 0640);
    }
  }

  // The writer's own file of a format's extension, which no export may write.
  fs::path victim(std::string_view format) const {
    return elsewhere / ("victim." + std::string(format));
  }

  // The writer's own files, as they must stay.
  void expect_victims_untouched() const {
    for (const char* format : kFormats) {
      EXPECT_EQ(kimbet::testing::take(victim(format)), "the writer's own file") << format;
      EXPECT_EQ(mode_of(victim(format)), 0640u) << format;
    }
    EXPECT_EQ(
        kimbet::testing::names_in(elsewhere),
        (std::vector<std::string>{"victim.docx", "victim.html", "victim.hwpx", "victim.pdf"}));
  }

  // Exports the document to `target` and answers the ended progress.
  json export_to(const std::string& id, const fs::path& target, std::string_view format) {
    return exported("main", exporting(id, target, format));
  }

  static constexpr const char* kFormats[] = {"html", "docx", "hwpx", "pdf"};
  const fs::path out = scratch / "out";
  const fs::path elsewhere = scratch / "elsewhere";
};

TEST_F(ExportFiles, ALinkAtTheChosenNameIsReplacedItself) {
  const std::string id = open("main", scratch / "notes.md", "# Notes\n\n![d](dot.png)\n");
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const fs::path target = out / (std::string("page.") + format);
    fs::create_symlink(victim(format), target);
    const json progress = export_to(id, target, format);
    ASSERT_EQ(progress["state"], "done") << progress;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_NE(kimbet::testing::take(target), "the writer's own file");
  }
  expect_victims_untouched();
  // The pictures are beside the name as given.
  EXPECT_EQ(kimbet::testing::names_in(out / "page-resources"),
            std::vector<std::string>{"image-1.png"});
}

// Someone who may write in the folder flips the chosen name between a file and a link to
// the writer's own file while exports run: each export ends done or in conflict, and the
// file the link points at is never written.
TEST_F(ExportFiles, ANameFlippedBetweenAFileAndALinkNeverLeadsTheWriteAway) {
  const std::string id = open("main", scratch / "notes.md", "# Notes\n\n![d](dot.png)\n");
  const fs::path target = out / "page.html";
  std::atomic<bool> done = false;
  std::thread racer([&] {
    const fs::path link = out / "link", file = out / "file";
    for (std::size_t flip = 0; !done; ++flip) {
      std::error_code ignored;
      if (flip % 2 == 0) {
        fs::create_symlink(victim("html"), link, ignored);
        fs::rename(link, target, ignored);
      } else {
        kimbet::testing::put(file, "decoy");
        fs::rename(file, target, ignored);
      }
    }
  });
  std::size_t done_rounds = 0;
  for (int round = 0; round < 40; ++round) {
    const json job = reply("main", exporting(id, target, "html"));
    const json progress = finished("main", job);
    if (progress["state"] == "done")
      ++done_rounds;
    else
      EXPECT_EQ(progress["error"]["code"], "Conflict") << progress;
    reply("main", {{"type", "releaseConversion"}, {"id", job}});
  }
  done = true;
  racer.join();
  expect_victims_untouched();
  RecordProperty("done", static_cast<int>(done_rounds));
}

TEST_F(ExportFiles, ANewFileTakesTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  const std::string id = open("main", scratch / "notes.md", "# Notes\n\n![d](dot.png)\n");
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const fs::path fresh = out / (std::string("fresh.") + format);
    const fs::path kept = out / (std::string("kept.") + format);
    kimbet::testing::put(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0644), 0);
    {
      const Umask mask(027);
      ASSERT_EQ(export_to(id, fresh, format)["state"], "done");
      EXPECT_EQ(mode_of(fresh), 0640u);
      if (std::string_view(format) == "html") {
        EXPECT_EQ(mode_of(out / "fresh-resources"), 0750u);
        EXPECT_EQ(mode_of(out / "fresh-resources" / "image-1.png"), 0640u);
      }
    }
    {
      const Umask mask(077);
      ASSERT_EQ(export_to(id, kept, format)["state"], "done");
      EXPECT_EQ(mode_of(kept), 0644u);
      EXPECT_NE(kimbet::testing::take(kept), "old");
    }
  }
}

TEST_F(ExportFiles, APagesPicturesFolderIsMadeForPicturesAndReplacedByTheNextExport) {
  const fs::path page = out / "notes.html";
  const std::string two =
      open("main", out / "two.md", "![one](../dot.png)\n\n![two](../dot.png)\n");
  ASSERT_EQ(export_to(two, page, "html")["state"], "done");
  EXPECT_EQ(kimbet::testing::names_in(out / "notes-resources"),
            (std::vector<std::string>{"image-1.png", "image-2.png"}));
  const std::string page_text = kimbet::testing::take(page);
  EXPECT_NE(page_text.find("src=\"notes-resources/image-2.png\""), std::string::npos) << page_text;

  const std::string one = open("main", out / "one.md", "![one](../dot.png)\n");
  ASSERT_EQ(export_to(one, page, "html")["state"], "done");
  EXPECT_EQ(kimbet::testing::names_in(out / "notes-resources"),
            std::vector<std::string>{"image-1.png"});

  // Without pictures, no folder: the last one goes with the page it belonged to.
  const std::string none = open("main", out / "none.md", "Words only.\n");
  ASSERT_EQ(export_to(none, page, "html")["state"], "done");
  EXPECT_EQ(kimbet::testing::names_in(out),
            (std::vector<std::string>{"none.md", "notes.html", "one.md", "two.md"}));

  // A folder of that name holding anything else is nobody's to replace.
  kimbet::testing::put_with_folders(out / "notes-resources" / "mine.txt", "mine");
  const json refused = export_to(one, page, "html");
  EXPECT_EQ(refused["state"], "error");
  EXPECT_EQ(refused["error"]["code"], "Io") << refused;
  EXPECT_EQ(kimbet::testing::names_in(out / "notes-resources"),
            std::vector<std::string>{"mine.txt"});
  EXPECT_EQ(export_to(none, page, "html")["state"], "done");
  EXPECT_EQ(kimbet::testing::take(out / "notes-resources" / "mine.txt"), "mine");
}

// What exports and prints killed half way left: a folder of pictures, the page's temporary
// file, and the printer's files named after a temporary file.
TEST_F(ExportFiles, TheNextExportIntoAFolderSweepsWhatKilledOnesLeft) {
  fs::create_directories(out / ".kimbet-Killed00.tmp");
  kimbet::testing::put(out / ".kimbet-Killed00.tmp" / "image-1.png", kPng);
  for (const char* name :
       {".kimbet-Killed01.tmp", ".kimbet-Killed01.tmp.out.printing",
        ".kimbet-Killed01.tmp.out.printing.outline", ".kimbet-Killed02.tmp.printing"})
    kimbet::testing::put(out / name, "left by a killed export");
  kimbet::testing::put(out / ".kimbet-notours.tmp", "someone else's");
  const std::string id = open("main", scratch / "notes.md", "# Notes\n");
  ASSERT_EQ(export_to(id, out / "notes.docx", "docx")["state"], "done");
  EXPECT_EQ(kimbet::testing::names_in(out),
            (std::vector<std::string>{".kimbet-notours.tmp", "notes.docx"}));
}

}  // namespace
}  // namespace kimbet::conversion_jobs::testing
