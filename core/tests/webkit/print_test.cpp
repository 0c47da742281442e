#include "platform/webkit/printing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "pdf/read_pdf.h"
#include "print_error.h"
#include "webkit/desktop.h"

namespace kimbet::platform::webkit {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tests::while_the_main_loop_runs;

constexpr double kTwentyMillimetres = 20 * 72 / 25.4;

class Printing : public tests::DesktopTest {
 protected:
  // Prints the page on A4 (or Letter) with 20 mm margins.
  Status print(const std::string& page, pdf::PageOptions options, bool letter = false) {
    return while_the_main_loop_runs(
        [&] { return printer_.print(page, pdf_, letter, options, kTwentyMillimetres); });
  }
  std::vector<std::string> printed_pages() const { return tests::page_texts(pdf_); }

  void SetUp() override {
    DesktopTest::SetUp();
    pdf_ = folder_ / "printed.pdf";
  }

  // The pages of the printed PDF, for a person to look at.
  void show(std::string_view name) const {
    std::filesystem::copy_file(pdf_, shown(name),
                               std::filesystem::copy_options::overwrite_existing);
  }

  Pdf printer_;
  std::filesystem::path pdf_;
};

// A page's text shows its number on a line of its own: "n/N", since the reader finds no
// spaces in the small print.
::testing::Matcher<const std::string&> numbered(int page, std::size_t pages) {
  const std::string line = "\n" + std::to_string(page) + "/" + std::to_string(pages) + "\n";
  return ::testing::Truly(
      [line](const std::string& text) { return ("\n" + text).find(line) != std::string::npos; });
}

const char* const kHarbour =
    "# Harbour\n\nThe ferry left at seven.\n\n## Gulls\n\nThey followed it out.\n\n"
    "### Breakwater\n\nStone, and more stone.\n\n# Town\n\nThe market opens at nine.\n";

TEST_F(Printing, APdfHasNumberedPagesAndAnOutlineOfItsHeadings) {
  const Status printed = print(tests::page_of_markdown(kHarbour), {true, true, true});
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  show("webkit-harbour.pdf");
  const std::vector<std::string> pages = printed_pages();
  ASSERT_EQ(pages.size(), 2u);  // the second level-1 heading starts the second page
  EXPECT_THAT(pages[0], HasSubstr("Harbour"));
  EXPECT_THAT(pages[0], HasSubstr("Stone, and more stone."));
  EXPECT_THAT(pages[0], numbered(1, 2));
  EXPECT_THAT(pages[0], Not(HasSubstr("Town")));
  EXPECT_THAT(pages[1], HasSubstr("The market opens at nine."));
  EXPECT_THAT(pages[1], numbered(2, 2));
  for (const auto& [width, height] : tests::page_sizes(pdf_)) {
    EXPECT_NEAR(width, 595.276, 0.5);
    EXPECT_NEAR(height, 841.89, 0.5);
  }

  EXPECT_EQ(tests::outline_tree(pdf_), "Harbour[Gulls[Breakwater]], Town");
  const std::vector<tests::Mark> marks = tests::outline_marks(pdf_);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0].page, 0);
  EXPECT_EQ(marks[3].page, 1);
  for (const tests::Mark& mark : marks) EXPECT_NEAR(mark.x, kTwentyMillimetres, 0.01);
  // A page's first heading stands at the top of its printable area; the others below it.
  const double top = tests::page_sizes(pdf_).at(0).second - kTwentyMillimetres;
  EXPECT_NEAR(marks[0].y, top, 0.01);
  EXPECT_NEAR(marks[3].y, top, 0.01);
  EXPECT_LT(marks[1].y, marks[0].y - 20);
  EXPECT_LT(marks[2].y, marks[1].y - 20);
}

TEST_F(Printing, WithoutBookmarksOrHeadingsToListThereIsNoOutline) {
  const struct {
    const char* what;
    const char* markdown;
    pdf::PageOptions options;
  } cases[] = {
      {"bookmarks off", kHarbour, {true, false, false}},
      {"only level-4 headings", "#### Aside\n\nA note.\n", {true, false, true}},
  };
  for (const auto& [what, markdown, options] : cases) {
    const Status printed = print(tests::page_of_markdown(markdown), options, true);
    ASSERT_TRUE(printed.ok()) << what << printed.error().debug();
    EXPECT_EQ(tests::outline_tree(pdf_), "") << what;
    for (const auto& [width, height] : tests::page_sizes(pdf_)) {
      EXPECT_NEAR(width, 612, 0.5) << what;
      EXPECT_NEAR(height, 792, 0.5) << what;
    }
  }
  EXPECT_THAT(printed_pages().at(0), numbered(1, 1));
}

TEST_F(Printing, ATableTallerThanAPageRepeatsItsHeadOnEveryPage) {
  std::string markdown = "| Vessel | Departs |\n|---|---|\n";
  for (int i = 1; i <= 90; ++i) {
    markdown += "| Ferry " + std::to_string(i) + " | " + std::to_string(6 + i / 60) + ":" +
                std::to_string(10 + i % 50) + " |\n";
  }
  const Status printed = print(tests::page_of_markdown(markdown), {true, false, false});
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  show("webkit-table.pdf");
  const std::vector<std::string> pages = printed_pages();
  ASSERT_GE(pages.size(), 3u);
  std::size_t next = 1;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].rfind("Vessel", 0), 0u) << "page " << i << ":\n" << pages[i];
    EXPECT_EQ(pages[i].find("Vessel", 1), std::string::npos) << "page " << i;
    // Every row once, in order, and never cut between two pages.
    for (std::size_t at = pages[i].find("Ferry "); at != std::string::npos;
         at = pages[i].find("Ferry ", at + 1)) {
      EXPECT_EQ(std::stoul(pages[i].substr(at + 6)), next) << "page " << i;
      ++next;
    }
    EXPECT_THAT(pages[i], numbered(static_cast<int>(i + 1), pages.size()));
  }
  EXPECT_EQ(next, 91u);
}

TEST_F(Printing, AHeadingMovesToTheNextPageWithTheBlockAfterIt) {
  // The printable area of A4 with 20 mm margins is some 970 CSS pixels high.
  const Status printed =
      print(tests::page_with_article("<div style=\"height:760px\">Tall</div>"
                                     "<h2>Stays behind</h2><h3>Moves on</h3>"
                                     "<div style=\"height:300px\">Next</div>"
                                     "<div style=\"height:2000px\">Huge</div><p>After</p>"),
            {false, false, false});
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  show("webkit-kept.pdf");
  const std::vector<std::string> pages = printed_pages();
  ASSERT_GE(pages.size(), 4u);
  EXPECT_THAT(pages[0], HasSubstr("Tall"));
  EXPECT_THAT(pages[0], HasSubstr("Stays behind"));  // only the last heading moves
  EXPECT_THAT(pages[0], Not(HasSubstr("Moves on")));
  EXPECT_THAT(pages[1], HasSubstr("Moves on"));
  EXPECT_THAT(pages[1], HasSubstr("Next"));
  // A block taller than a page has a sheet of its own, printed over as many pages as it
  // needs; what follows it starts a page.
  EXPECT_THAT(pages[1], Not(HasSubstr("Huge")));
  EXPECT_THAT(pages[2], HasSubstr("Huge"));
  EXPECT_THAT(pages.back(), HasSubstr("After"));
  EXPECT_THAT(pages[pages.size() - 2], Not(HasSubstr("After")));
}

// A megabyte of documentation text with sections of Chinese, Thai and Arabic, as the
// benchmarks print it: the engine's own line breaking once aborted the page's process while
// the layout moved such a page into its sheets. Time is no concern here.
TEST_F(Printing, AMegabyteOfManyScriptsPrintsEveryPage) {
  Limits patient;
  patient.overall = std::chrono::minutes(5);
  Pdf printer(patient);
  const std::string page = tests::page_of_markdown(bench::corpus(1'048'576));
  const Status printed = while_the_main_loop_runs([&] {
    return printer.print(page, pdf_, false, {true, true, true}, kTwentyMillimetres);
  });
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  EXPECT_GT(printed_pages().size(), 300u);
}

TEST_F(Printing, AVerticalPageRunsItsLinesTopToBottomOverAsManyPagesAsItNeeds) {
  std::string paragraph;
  for (int i = 0; i < 120; ++i) {
    paragraph +=
        "港の朝は早い。<ruby>漢字<rt>かんじ</rt></ruby>を読み、<span class=\"tcy\">12</span>"
        "時の船に乗る。";
  }
  const Status printed = print(
      tests::page_with_article("<h1>港</h1><p>" + paragraph + "</p>", true), {true, false, true});
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  show("webkit-vertical.pdf");
  const std::vector<std::string> pages = printed_pages();
  ASSERT_GE(pages.size(), 2u);
  // The last page is numbered with their count.
  EXPECT_THAT(pages.back(), HasSubstr(std::to_string(pages.size())));
  EXPECT_EQ(tests::outline_tree(pdf_), "港");
}

TEST_F(Printing, FamiliesThisSystemLacksPrintInNotoWithTheirText) {
  // CJK faces are embedded as unnamed glyph procedures, so only their text is looked at,
  // in words with no ideograph that shares its glyph with a radical (those come back as
  // the radical); Arabic text comes back in its shaped presentation forms, so only its font
  // is looked at.
  const struct {
    const char* family;
    const char* lang;
    const char* text;
    const char* read;  // what the text layer holds, or null
    const char* font;  // what the embedded font's name holds, or null
  } cases[] = {
      {"Microsoft YaHei", "zh-Hans", "渡轮七点出发", "渡轮七点出发", nullptr},
      {"PingFang SC", "zh-Hans", "市场九点开始", "市场九点开始", nullptr},
      {"Yu Mincho", "ja", "フェリーは七時に出る", "フェリーは七時に出る", nullptr},
      {"Sakkal Majalla", "ar", "السابعة", nullptr, "NotoNaskhArabic"},
      {"Times New Roman", "en", "The ferry left at seven.", "The ferry left at seven.",
       "NotoSerif"},
      {"Segoe UI", "en", "Gulls followed it out.", "Gulls followed it out.", "NotoSans-"},
  };
  std::string article;
  for (const auto& [family, lang, text, read, font] : cases) {
    article += std::string("<p lang=\"") + lang + "\" style=\"font-family:'" + family + "'\">" +
               text + "</p>";
  }
  const Status printed = print(tests::page_with_article(article), {false, false, false});
  ASSERT_TRUE(printed.ok()) << printed.error().debug();
  show("webkit-scripts.pdf");
  const std::vector<std::string> pages = printed_pages();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> fonts = tests::embedded_fonts(pdf_);
  for (const auto& [family, lang, text, read, font] : cases) {
    if (read) {
      EXPECT_THAT(pages[0], HasSubstr(read)) << family;
    }
    if (font) {
      EXPECT_THAT(fonts, ::testing::Contains(HasSubstr(font))) << family;
    }
  }
}

TEST_F(Printing, ATextThatCannotBeHandedOverIsRefusedBeforeAnyJob) {
  const error::Error refused(messages::Message("backend.invalid").label("subject", "backend.path"));
  const std::string with_nul("<article>a\0b</article>", 22);
  EXPECT_EQ(printer_.print(with_nul, pdf_, false, {}, 0).error(), refused);
  EXPECT_EQ(printer_.print("<article></article>", std::string("a\0b.pdf", 7), false, {}, 0).error(),
            refused);
  EXPECT_EQ(printer_.print_panel(with_nul, 0).error(), refused);
  EXPECT_EQ(printer_.preview(std::string("a\0b.pdf", 7)).error(), refused);
  EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(Printing, FailuresOfThePageAndOfPrintingReachTheCore) {
  // The layout script needs the page's article.
  const Status no_article =
      print("<!doctype html><html><body><p>Loose</p></body></html>", {false, false, false});
  ASSERT_FALSE(no_article.ok());
  EXPECT_EQ(no_article.error().kind(), error::Kind::Io);
  EXPECT_THAT(no_article.error().text(), HasSubstr("TypeError"));

  pdf_ = folder_ / "no such folder" / "printed.pdf";
  const Status unwritable = print(tests::page_of_markdown("Text"), {false, false, false});
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error(), error::Error(messages::Message("backend.cancelled")));
}

TEST_F(Printing, AFullDiskLeavesTheOldFileWhole) {
  // A small file system of its own, where mounting one is allowed (as root).
  const std::filesystem::path disk = folder_ / "disk";
  std::filesystem::create_directory(disk);
  if (std::system(
          ("mount -t tmpfs -o size=64k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  pdf_ = disk / "printed.pdf";
  const std::string old(40'000, 'x');
  std::ofstream(pdf_, std::ios::binary) << old;
  std::string markdown;
  for (int i = 0; i < 60; ++i) markdown += "# Chapter " + std::to_string(i) + "\n\nText.\n\n";
  const Status printed = print(tests::page_of_markdown(markdown), {true, true, true});
  std::ifstream in(pdf_, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool leftover = std::filesystem::exists(disk / "printed.pdf.printing");
  // Lazily: the writer may still hold the file it was refused room for.
  std::system(("umount -l '" + disk.string() + "'").c_str());
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), error::Error(messages::Message("backend.cancelled")));
  EXPECT_EQ(kept, old);
  EXPECT_FALSE(leftover);
}

}  // namespace
}  // namespace kimbet::platform::webkit
