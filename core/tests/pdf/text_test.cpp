/*
 * Tests reading a PDF's text, both through read(), which reports refusals as errors with message
 * keys, and through pdf_text(), which takes explicit bounds and gives nullopt when one is passed.
 * The fixture writes made-up PDFs into a temporary folder of its own for each test and removes it
 * afterwards. The bounds are tested on both sides: the largest input that passes, then one page or
 * one unit more.
 */
#include "platform/pdf/text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "pdf/make_pdf.h"
#include "print_error.h"

namespace kimbet::platform::pdf {
namespace {

using tests::PdfOptions;
using tests::PdfPage;
using tests::write_pdf;

class PdfText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-pdf-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and the folder's real
    // name is known only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path file(const std::vector<PdfPage>& pages, const PdfOptions& options = {}) {
    // The counter gives each file of a test its own name, so a second call doesn't overwrite the
    // first file.
    const std::filesystem::path path = folder_ / ("made-" + std::to_string(made_++) + ".pdf");
    write_pdf(path, pages, options);
    return path;
  }

  std::filesystem::path folder_;
  int made_ = 0;
};

// With this option each "A" on a page reads back as 32 units, which reaches the text bounds with
// few glyphs.
PdfOptions with_a_as_32() {
  PdfOptions options;
  options.a_reads_as_32 = true;
  return options;
}

PdfOptions encrypted(std::string user, std::string owner) {
  PdfOptions options;
  options.user_password = std::move(user);
  options.owner_password = std::move(owner);
  return options;
}

// Reduces a result to one comparable string: "(read)" on success, else the message's key. An error
// without a message gives its debug text, so a failed comparison shows what happened.
std::string key_of(const Result<std::string>& text) {
  if (text.ok()) return "(read)";
  const messages::Message* message = text.error().message();
  return message ? message->key() : text.error().debug();
}

TEST_F(PdfText, EachPageIsFollowedByTwoLineFeedsAndPagesWithoutTextAddNothing) {
  // The middle page has only a drawing, and the expected text holds no line feeds for it.
  const auto text = read(file({{"First page", ""}, {"", "0 0 m 100 100 l S"}, {"Second", ""}}));
  ASSERT_TRUE(text.ok()) << text.error().debug();
  EXPECT_EQ(text.value(), "First page\n\nSecond\n\n");
}

TEST_F(PdfText, APdfOfAnotherProgramReadsInPageOrder) {
  const auto text = read(KIMBET_PDF_FIXTURES "/letter.pdf");
  ASSERT_TRUE(text.ok()) << text.error().debug();
  EXPECT_EQ(text.value(),
            "A letter from the harbour\n"
            "The ferry left at seven, and the gulls followed it out past the breakwater.\n\n"
            "Überfahrt: zwölf Minuten, café au lait included.\n\n");
}

TEST_F(PdfText, AtMostTwoThousandPagesAreRead) {
  const std::vector<PdfPage> pages(2000, PdfPage{"Page", ""});
  const auto most = read(file(pages));
  ASSERT_TRUE(most.ok()) << most.error().debug();
  // 2,000 pages of "Page" and two line feeds are 12,000 bytes, so no page was dropped.
  EXPECT_EQ(most->size(), 2000 * std::string("Page\n\n").size());

  std::vector<PdfPage> over = pages;
  over.push_back({"Page", ""});
  EXPECT_EQ(key_of(read(file(over))), "backend.pdfRead");
}

TEST_F(PdfText, TheTextMayGrowToItsBoundAndNoFurther) {
  // Two pages of 30 glyphs that read as 32 units each and one of a unit, and their line
  // feeds: 2 × (30 × 32 + 1 + 2) = 1,926 units.
  const PdfPage page{std::string(30, 'A') + "B", ""};
  const std::vector<PdfPage> pages(2, page);
  const PdfOptions a_reads_as_32 = with_a_as_32();
  const std::filesystem::path pdf = file(pages, a_reads_as_32);
  const auto most = pdf_text(pdf, {.pages = 2, .units = 1926});
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->size(), 1926u);
  // One unit or one page too few refuses the whole text; it is not cut to fit.
  EXPECT_EQ(pdf_text(pdf, {.pages = 2, .units = 1925}), std::nullopt);
  EXPECT_EQ(pdf_text(pdf, {.pages = 1, .units = 1926}), std::nullopt);
}

TEST_F(PdfText, TheBoundsAreTwoThousandPagesAndTenMebiUnits) {
  EXPECT_EQ(TextBounds{}.pages, 2000);
  EXPECT_EQ(TextBounds{}.units, 10'485'760u);
}

TEST_F(PdfText, TheTextMayGrowToTenMebiUnitsAndNoFurther) {
  // 320 pages of 127 words of eight glyphs that read as 32 units each, each word followed
  // by a space, then 127 glyphs of one unit and the two line feeds: 32,768 units a page,
  // 10,485,760 in all. (Short words: the reader is slow to grow one long word.)
  std::string words;
  // Each word is 8 × 32 + 1 = 257 units, so 127 words are 32,639; 127 single units and two line
  // feeds bring the page to 32,768.
  for (int i = 0; i < 127; ++i) words += "AAAAAAAA ";
  const PdfPage page{words + std::string(127, 'B'), ""};
  std::vector<PdfPage> pages(320, page);
  const PdfOptions a_reads_as_32 = with_a_as_32();
  const auto most = pdf_text(file(pages, a_reads_as_32));
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->size(), 10'485'760u);  // ASCII, so bytes and units agree

  // One more glyph of one unit, on the last page only, passes the bound by exactly one.
  pages.back().text += "B";
  EXPECT_EQ(pdf_text(file(pages, a_reads_as_32)), std::nullopt);
}

TEST_F(PdfText, FilesThatDoNotReadAsTextAreRefused) {
  const std::filesystem::path not_pdf = folder_ / "notes.pdf";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(not_pdf) << "# Notes\n\nNot a PDF at all.\n";
  const struct {
    const char* what;
    std::filesystem::path path;
    const char* key;
  } cases[] = {
      {"missing", folder_ / "missing.pdf", "backend.pdfRead"},
      {"not a PDF", not_pdf, "backend.pdfRead"},
      {"locked by a password", file({{"Secret", ""}}, encrypted("open sesame", "owner")),
       "backend.pdfRead"},
      {"no text, only a drawing", file({{"", "0 0 m 300 300 l S"}}), "backend.pdfEmpty"},
      {"only spaces", file({{"     ", ""}, {"   ", ""}}), "backend.pdfEmpty"},
      {"encrypted without a password to open it", file({{"Open", ""}}, encrypted("", "owner")),
       "(read)"},
  };
  // An owner password alone doesn't stop reading; a user password does. Pages with nothing but
  // spaces count as empty, with a key different from that of unreadable files.
  for (const auto& [what, path, key] : cases) EXPECT_EQ(key_of(read(path)), key) << what;
}

TEST_F(PdfText, APathWithANulCharacterIsRefusedAsAPath) {
  // The length 7 keeps the NUL and what follows; without it the string would end at "a".
  const auto text = read(std::filesystem::path(std::string("a\0b.pdf", 7)));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(),
            error::Error(messages::Message("backend.invalid").label("subject", "backend.path")));
}

}  // namespace
}  // namespace kimbet::platform::pdf
