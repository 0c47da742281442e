// The section and header of two small documents, byte for byte. The fixtures pin the
// format's fixed choices: the order in which the base records take their ids, the thirteen
// styles, the border fills, the outline numbering of a template and the lists' own, the
// Korean face names, emphasis marks and word breaking by language, the title with the date
// line after it, the section properties on the first paragraph, the hyperlink field's
// command, the footnote's number, the table's column weights and the one id counter shared
// by every element. A fixture's lines starting with "#" are its own comment; the rest is
// the file as written. On a difference the written file is left beside the build's other
// outputs (hwpx-golden/), to be read and, where the change is meant, copied over the fixture.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "hwpx/support.h"

namespace kimbet::conversion::hwpx {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  std::ifstream in(fs::path(KIMBET_FIXTURES) / "hwpx" / name, std::ios::binary);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with('#')) out += line;
  }
  return out;
}

void expect_golden(const testing::Package& package, const std::string& document,
                   const std::string& part) {
  const std::string name = document + "-" + fs::path(part).filename().string();
  const std::string written = package.parts.at(part);
  EXPECT_EQ(written, fixture(name)) << name;
  if (written != fixture(name)) {
    const fs::path folder = fs::path(KIMBET_HWPX_OUTPUT).parent_path() / "hwpx-golden";
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << written;
  }
}

TEST(HwpxGolden, AKoreanReportWithTheOfficialTemplate) {
  const testing::Package package = testing::package_of(
      "# 사업 보고서\n\n## 추진 배경\n\n본문은 *강조*와 **굵게**를 씁니다.\n\n"
      "1. 첫째\n2. 둘째\n   - 세부\n",
      testing::look_of("ko", "korea-official", "2025-03-04"), {}, "ko");
  expect_golden(package, "ko-report", "Contents/section0.xml");
  expect_golden(package, "ko-report", "Contents/header.xml");
}

TEST(HwpxGolden, AnEnglishNoteWithALinkATableAndCode) {
  const testing::Package package = testing::package_of(
      "See [the site](https://example.org/a:b) and *this*.[^1]\n\n"
      "| Item | Cost |\n|:--|--:|\n| tea | 3 |\n\n> Quoted.\n\n```\nx = 1\n```\n\n"
      "[^1]: A note.\n",
      testing::look_of("en-US"), {}, "en-US");
  expect_golden(package, "en-note", "Contents/section0.xml");
  expect_golden(package, "en-note", "Contents/header.xml");
}

}  // namespace
}  // namespace kimbet::conversion::hwpx
