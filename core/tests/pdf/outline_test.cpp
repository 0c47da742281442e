/*
 * Tests adding an outline to a printed PDF and reading the headings it is made from. Each file
 * test gets a fresh three-page PDF in a temporary folder of its own, calls add_outline on it and
 * reads the result back. Where no outline can be added, the tests compare the file's bytes and
 * look for leftover files. The last test needs no file, as it only parses JSON answers.
 */
#include "platform/pdf/outline.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/make_pdf.h"
#include "pdf/read_pdf.h"

namespace kimbet::platform::pdf {
namespace {

class PdfOutline : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kimbet-outline-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself with a unique name, so the folder's path is
    // known only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    pdf_ = folder_ / "printed.pdf";
    tests::write_pdf(pdf_, {{"One", ""}, {"Two", ""}, {"Three", ""}});
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string bytes(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    return read.str();
  }

  std::filesystem::path folder_;
  std::filesystem::path pdf_;
};

TEST_F(PdfOutline, EntriesNestUnderTheNearestEntryOfALowerLevel) {
  // The levels run 1, 3, 2, 1. Gulls goes straight under Harbour although level 2 is skipped, and
  // Ferry cannot go under Gulls, whose level is higher, so it becomes a second child of Harbour.
  const std::vector<Heading> headings = {
      {1, "Harbour", 0, 0}, {3, "Gulls", 0, 120}, {2, "Ferry", 1, 40}, {1, "Town", 2, 96}};
  ASSERT_TRUE(add_outline(pdf_, headings, 50));
  EXPECT_EQ(tests::outline_tree(pdf_), "Harbour[Gulls, Ferry], Town");

  // 50 points in from the left and the heading's distance (CSS pixels, 96 to 72 points)
  // below the top margin of a 792-point page.
  const std::vector<tests::Mark> marks = tests::outline_marks(pdf_);
  ASSERT_EQ(marks.size(), 4u);
  // PDF heights count from the bottom of the page, so y is 792 - 50 less three quarters of the
  // pixels. For Gulls, 120 pixels are 90 points, and 742 - 90 gives 652.
  const struct {
    const char* title;
    int page;
    double y;
  } expected[] = {{"Harbour", 0, 742}, {"Gulls", 0, 652}, {"Ferry", 1, 712}, {"Town", 2, 670}};
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].title, expected[i].title);
    EXPECT_EQ(marks[i].page, expected[i].page) << marks[i].title;
    EXPECT_DOUBLE_EQ(marks[i].x, 50) << marks[i].title;
    EXPECT_DOUBLE_EQ(marks[i].y, expected[i].y) << marks[i].title;
  }
  EXPECT_EQ(tests::page_texts(pdf_).size(), 3u);  // the pages are as they were
}

TEST_F(PdfOutline, TitlesKeepTheirLetters) {
  ASSERT_TRUE(add_outline(pdf_, {{1, "Überfahrt — 港の朝", 0, 0}, {2, "$E=mc^2$", 0, 10}}, 0));
  EXPECT_EQ(tests::outline_tree(pdf_), "Überfahrt — 港の朝[$E=mc^2$]");
}

TEST_F(PdfOutline, HeadingsOffThePagesAreLeftOut) {
  // Pages count from 0, so in this file of three pages 2 is the last, and both -1 and 3 fall
  // outside.
  ASSERT_TRUE(add_outline(pdf_, {{1, "Before", -1, 0}, {1, "Kept", 2, 0}, {1, "After", 3, 0}}, 0));
  EXPECT_EQ(tests::outline_tree(pdf_), "Kept");
}

TEST_F(PdfOutline, WithNothingToListTheFileStaysAsItIs) {
  const std::string printed = bytes(pdf_);
  EXPECT_FALSE(add_outline(pdf_, {}, 0));
  // A list whose headings all fall off the pages counts as empty: the call returns false and the
  // file is not rewritten.
  EXPECT_FALSE(add_outline(pdf_, {{1, "Nowhere", 7, 0}}, 0));
  EXPECT_EQ(bytes(pdf_), printed);

  const std::filesystem::path not_pdf = folder_ / "notes.pdf";
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // next call reads them.
  std::ofstream(not_pdf) << "not a PDF";
  EXPECT_FALSE(add_outline(not_pdf, {{1, "Title", 0, 0}}, 0));
  EXPECT_EQ(bytes(not_pdf), "not a PDF");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "notes.pdf.outline"));
}

TEST_F(PdfOutline, AnOutlinedFileThatDoesNotOpenLeavesThePrintedOneWhole) {
  const std::string printed = bytes(pdf_);
  std::vector<std::string> checked;
  // Stands in for the check that add_outline makes on the new file before it takes the printed
  // one's place. It notes the name, confirms that the file is there at that moment, and turns it
  // down.
  const auto refuse = [&](const std::filesystem::path& written) {
    checked.push_back(written.filename().string());
    EXPECT_TRUE(std::filesystem::exists(written));
    return false;
  };
  EXPECT_FALSE(add_outline(pdf_, {{1, "Title", 0, 0}}, 0, refuse));
  // The check ran exactly once, on a file beside the printed one; after the refusal that file is
  // gone and the printed one has kept its bytes and has no outline.
  EXPECT_EQ(checked, std::vector<std::string>{"printed.pdf.outline"});
  EXPECT_EQ(bytes(pdf_), printed);
  EXPECT_EQ(tests::outline_tree(pdf_), "");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "printed.pdf.outline"));

  // What the writer leaves is looked at by opening it.
  const std::filesystem::path broken = folder_ / "broken.pdf";
  // A header line alone, with no objects behind it, does not count as a PDF that opens.
  std::ofstream(broken) << "%PDF-1.4\n";
  EXPECT_TRUE(opens_as_pdf(pdf_));
  EXPECT_FALSE(opens_as_pdf(broken));
  EXPECT_FALSE(opens_as_pdf(folder_ / "missing.pdf"));
}

TEST(PdfHeadings, TheLayoutAnswerIsReadLeniently) {
  // An entry is dropped when it is not an object or its text is not a string. Missing numbers, and
  // numbers given as strings, become 0, and a level of 2.9 is cut to 2.
  const std::vector<Heading> read = read_headings(R"({"pages": 3, "headings": [
      {"level": 1, "text": "Kept", "sheet": 0, "y": 12.5},
      {"level": 2, "text": 7, "sheet": 0, "y": 0},
      "not a record",
      {"text": "Defaults"},
      {"level": 2.9, "text": "Whole numbers", "sheet": "1", "y": "3"}]})");
  const std::vector<Heading> expected = {
      {1, "Kept", 0, 12.5}, {0, "Defaults", 0, 0}, {2, "Whole numbers", 0, 0}};
  EXPECT_EQ(read, expected);
  // Empty input, another JSON type, a missing list and a list of the wrong type all give no
  // headings and no error.
  for (const char* answer : {"", "[]", R"({"pages": 1})", R"({"headings": {}})", "null"})
    EXPECT_TRUE(read_headings(answer).empty()) << answer;
}

}  // namespace
}  // namespace kimbet::platform::pdf
