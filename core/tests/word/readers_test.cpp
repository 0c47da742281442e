// Written packages opened by readers nobody on this project wrote: LibreOffice turns them
// into PDF (its text read with pdftotext, its pages drawn with pdftoppm for a person to look
// at) and pandoc turns them back into Markdown. The documents hold every element, in six
// languages, with the built-in templates of their countries.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "conversion/templates/catalogue.h"
#include "pictures/encoders.h"
#include "png/png.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::Outcome;
using testing::quoted;
using testing::run_command;

// The text without its white space and direction marks: the PDF's text breaks lines, spaces
// characters and marks directions as it lays them out.
std::string squeezed(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f') continue;
    // U+202A to U+202E: embeddings and overrides.
    if (text.substr(at, 2) == "\xE2\x80" && at + 2 < text.size() &&
        static_cast<unsigned char>(text[at + 2]) >= 0xAA &&
        static_cast<unsigned char>(text[at + 2]) <= 0xAE) {
      at += 2;
      continue;
    }
    out += c;
  }
  return out;
}

// A bar chart of 480 x 240 pixels: four bars on white.
platform::Picture chart() {
  platform::Picture picture{480, 240, {}};
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint32_t bar = x / 120;
      const bool inside = x % 120 >= 20 && x % 120 < 100 && y >= 200 - 40 * bar;
      const std::array<std::uint8_t, 4> colour =
          inside
              ? std::array<std::uint8_t, 4>{40, static_cast<std::uint8_t>(90 + 40 * bar), 160, 255}
              : std::array<std::uint8_t, 4>{255, 255, 255, 255};
      for (const std::uint8_t channel : colour) picture.rgba.push_back(static_cast<char>(channel));
    }
  }
  return picture;
}

struct Document {
  const char* name;      // the output's name
  const char* fixture;   // fixtures/word/<fixture>.md
  const char* language;  // the document's tag
  const char* template_id;
  const char* picture;             // the chart's format: "png", "jpeg", "gif"
  std::vector<std::string> shown;  // texts the PDF must show
};

const std::vector<Document>& documents() {
  static const std::vector<Document> kDocuments = {
      {"en",
       "en",
       "en-US",
       "default",
       "png",
       {"Quarterly Report", "three releases", "link to the site", "Nested bullet",
        "Deep ordered one", "☑ Done task", "Fresh from the orchard", "Warning",
        "Back up before upgrading.", "int main() {", "E = mc^2", "Notes",
        "1. The quotation comes from the archive.", "2. Figures are rounded."}},
      {"en-apa", "en", "en-US", "apa-7", "jpeg", {"Quarterly Report", "Apples", "Notes"}},
      {"zh",
       "zh",
       "zh-CN",
       "china-gbt9704",
       "png",
       {"季度工作报告", "三个版本", "项目网站的链接", "嵌套要点", "果园新鲜直送",
        "升级之前请先备份数据。", "Notes", "引文出自档案馆。", "一、"}},
      {"ja",
       "ja",
       "ja-JP",
       "japan-report",
       "jpeg",
       {"四半期報告書", "三つのリリース", "サイトへのリンク", "果樹園から直送",
        "引用は資料館によるものです。"}},
      {"ko",
       "ko",
       "ko-KR",
       "korea-report",
       "gif",
       {"분기 보고서", "세 번의 출시", "사이트 링크", "과수원에서 바로",
        "인용문은 기록 보관소에서 가져왔습니다."}},
      // Their text comes out of the PDF in an order of its own, broken at Arabic ligatures and
      // Thai marks: words that survive it.
      {"ar",
       "ar",
       "ar-SA",
       "arabic-letter",
       "png",
       {"التقرير الفصلي", "البند الثاني", "بند متداخل", "طازج من البستان", "مهمة منجزة", "int main",
        "return 0", "E = mc^2", "Notes"}},
      {"th",
       "th",
       "th-TH",
       "thai-official",
       "png",
       {"รายงานประจำไตรมาส", "หัวข้อแรก", "งานที่เสร็จแล้ว", "สดจากสวน", "ย่อหน้าที่สองของข้อที่สี่",
        "int main() {", "E = mc^2", "Notes"}},
  };
  return kDocuments;
}

fs::path output_folder() {
  return fs::path(KIMBET_WORD_OUTPUT);
}

std::string picture_bytes(std::string_view format) {
  const platform::Picture picture = chart();
  if (format == "jpeg") return pictures::testing::jpeg_file(picture);
  if (format == "gif") {
    std::vector<std::uint8_t> indices;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
      indices.push_back(picture.rgba[i] == '\xFF' ? 0 : 1);
    return pictures::testing::gif_file(480, 240, {{255, 255, 255}, {40, 130, 160}},
                                       {{.width = 480, .height = 240, .indices = indices}});
  }
  return *png::encode(picture);
}

class WordReaders : public ::testing::Test {
 protected:
  // Writes every document, then has LibreOffice convert them all in one run.
  static void SetUpTestSuite() {
    fs::remove_all(output_folder());
    fs::create_directories(output_folder());
    std::string inputs;
    for (const Document& document : documents()) {
      const std::string markdown =
          file_text(fs::path(KIMBET_FIXTURES) / "word" / (std::string(document.fixture) + ".md"));
      const templates::Template* with = templates::find(document.template_id);
      const templates::Look look = templates::Look::create(document.language, with, "2025-03-04");
      std::vector<messages::Message> warnings;
      const auto bytes = write(testing::model_of(markdown, document.language),
                               {{"chart.png", picture_bytes(document.picture)}}, look, warnings);
      ASSERT_TRUE(bytes.ok()) << document.name << ": " << bytes.error().debug();
      const fs::path docx = output_folder() / (std::string(document.name) + ".docx");
      std::ofstream(docx, std::ios::binary) << *bytes;
      inputs += " " + quoted(docx);
    }
    const Outcome converted = run_command(
        std::string(KIMBET_SOFFICE) + " --headless --norestore -env:UserInstallation=file://" +
        (output_folder() / "profile").string() + " --convert-to pdf --outdir " +
        quoted(output_folder()) + inputs);
    ASSERT_EQ(converted.status, 0) << converted.output;
  }

  static fs::path output(const Document& document, std::string_view extension) {
    return output_folder() / (std::string(document.name) + std::string(extension));
  }
};

TEST_F(WordReaders, LibreOfficeShowsTheTextOfEveryElement) {
  for (const Document& document : documents()) {
    const fs::path pdf = output(document, ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << document.name;
    const Outcome text = run_command(std::string(KIMBET_PDFTOTEXT) + " " + quoted(pdf) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    for (const std::string& shown : document.shown) {
      EXPECT_NE(squeezed(text.output).find(squeezed(shown)), std::string::npos)
          << document.name << ": " << shown;
    }
    // The pages as pictures, to be looked at.
    const Outcome pages = run_command(std::string(KIMBET_PDFTOPPM) + " -r 60 -png " + quoted(pdf) +
                                      " " + quoted(output_folder() / document.name));
    EXPECT_EQ(pages.status, 0) << pages.output;
  }
}

TEST_F(WordReaders, LibreOfficeShowsPageNumbersAsTheTemplatesSayThem) {
  const auto text_of = [](const char* name) {
    return squeezed(
        run_command(std::string(KIMBET_PDFTOTEXT) + " " + quoted(output_folder() / name) + " -")
            .output);
  };
  // The Chinese standard's "— 1 —" and "— 2 —" at the foot of the pages.
  EXPECT_NE(text_of("zh.pdf").find("—1—"), std::string::npos);
  EXPECT_NE(text_of("zh.pdf").find("—2—"), std::string::npos);
  // The Korean report's "- 1 -".
  EXPECT_NE(text_of("ko.pdf").find("-1-"), std::string::npos);
}

TEST_F(WordReaders, PandocReadsBackHeadingsListsTablesLinksAndNotes) {
  const fs::path docx = output_folder() / "en.docx";
  const Outcome markdown =
      run_command(std::string(KIMBET_PANDOC) + " -f docx -t gfm --wrap=none " + quoted(docx));
  ASSERT_EQ(markdown.status, 0) << markdown.output;
  const std::string& text = markdown.output;
  for (const std::string shown :
       {"# Quarterly Report", "## Lists", "## Table", "**three releases**", "*many*", "~~missed~~",
        "[link to the site](https://example.com/report)", "-   First bullet",
        "    -   Nested bullet", "        1.  Deep ordered one", "3.  Third, starting at three",
        "| Apples | 12    | Fresh from the orchard |", "alt=\"A chart of growth\"", "**Warning**",
        "with a note.<sup>1</sup>", "**Notes**", "1\\. The quotation comes from the archive.",
        "2\\. Figures are rounded.", "int main() {"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
}

// A picture with no text, alone in a list item, is written: pandoc reads it back in its item.
TEST(WordPandoc, APictureWithoutTextAloneInAListItemIsKept) {
  std::vector<messages::Message> warnings;
  const auto bytes =
      write(testing::model_of("- ![](chart.png)\n- text\n"), {{"chart.png", *png::encode(chart())}},
            testing::look_of("en"), warnings);
  ASSERT_TRUE(bytes.ok()) << bytes.error().debug();
  const fs::path docx = fs::path(KIMBET_WORD_OUTPUT) / "picture-item.docx";
  fs::create_directories(docx.parent_path());
  std::ofstream(docx, std::ios::binary) << *bytes;
  const Outcome markdown =
      run_command(std::string(KIMBET_PANDOC) + " -f docx -t gfm --wrap=none " + quoted(docx));
  ASSERT_EQ(markdown.status, 0) << markdown.output;
  EXPECT_NE(markdown.output.find("-   <img src=\"media/"), std::string::npos) << markdown.output;
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace kimbet::conversion::word
