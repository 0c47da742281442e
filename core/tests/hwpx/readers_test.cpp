// The packages that readers nobody on this project wrote open (hwpx.test.js, label interop):
// documents of every element, in several scripts at once, with the templates of their
// countries, each written beside the lines of text a reader must find in it.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "hwpx/support.h"
#include "pictures/encoders.h"
#include "png/png.h"

namespace kimbet::conversion::hwpx {
namespace {

namespace fs = std::filesystem;

struct Document {
  const char* name;
  const char* language;
  const char* template_id;
  std::string markdown;
  std::vector<std::string> expected;  // texts the reader must show, in order
};

std::vector<Document> documents() {
  return {
      {"every-element",
       "en",
       "apa-7",
       "# Annual report\n\nBody with **bold**, *emphasis*, ~~struck~~, `code`, a "
       "[link](https://example.org/a:b;c) and a ![chart](chart.png) picture.[^1]\n\n"
       "1. first item\n2. second item\n   - nested bullet\n\n"
       "| Name | Amount |\n|:-----|-------:|\n| apples | 12 |\n| pears | 7 |\n\n"
       "> A quoted line.\n\n```\nint main() {}\n```\n\n---\n\nThe end.\n\n"
       "[^1]: The footnote text.\n[^2]: A note nobody cites.\n",
       // The reader takes the text of the section's own paragraphs, not of what tables and
       // notes hold inside them.
       {"Annual report", "March 4, 2025", "Body with", "bold", "first item", "nested bullet",
        "A quoted line.", "int main() {}", "The end.", "Notes", "2. A note nobody cites."}},
      {"scripts",
       "ko",
       "korea-report",
       "# 한국어 보고서\n\n본문은 한국어입니다. 中文段落。日本語の文章です。"
       "النص العربي هنا. ภาษาไทยอยู่ที่นี่\n\n- 목록 항목\n",
       {"한국어 보고서", "2025. 3. 4.", "본문은 한국어입니다.", "中文段落。", "日本語の文章です。",
        "النص العربي هنا.", "ภาษาไทยอยู่ที่นี่", "목록 항목"}},
      {"forbidden-characters",
       "en",
       "default",
       std::string("Bell\x07 and form\x0C feed \xEF\xBF\xBF gone, <angle> & \"quotes\".\n"),
       {"Bell and form feed", "gone, &"}},
      {"empty", "en", "default", "", {}},
      {"front-matter-only",
       "ko",
       "korea-official",
       "---\ntitle: 제목\ndate: 2025-03-04\n---\n",
       {"2025. 3. 4."}},
  };
}

TEST(HwpxReaders, PackagesForTheReadersAreWritten) {
  const fs::path folder = KIMBET_HWPX_OUTPUT;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const word::Images images = {{"chart.png", *png::encode(pictures::testing::pattern(64, 32))}};
  for (const Document& document : documents()) {
    SCOPED_TRACE(document.name);
    const std::string bytes = testing::bytes_of(
        document.markdown, testing::look_of(document.language, document.template_id, "2025-03-04"),
        images, document.language);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(folder / (std::string(document.name) + ".hwpx"), std::ios::binary) << bytes;
    std::ofstream expected(folder / (std::string(document.name) + ".expected"), std::ios::binary);
    for (const std::string& line : document.expected) expected << line << '\n';
  }
  // A long document, whose preview is cut.
  std::string long_text;
  while (long_text.size() < 5000) long_text += "긴 문장입니다. ";
  std::ofstream(folder / "long.hwpx", std::ios::binary)
      << testing::bytes_of(long_text + "\n", testing::look_of("ko"), {}, "ko");
  std::ofstream(folder / "long.expected", std::ios::binary) << "긴 문장입니다.\n";
}

}  // namespace
}  // namespace kimbet::conversion::hwpx
