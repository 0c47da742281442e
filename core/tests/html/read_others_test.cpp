// HTML pages that other programs wrote, made during the test from one Markdown text (pandoc's
// own page, and LibreOffice's page of pandoc's ODT), imported as a file import reads them:
// the Markdown that comes back holds the text's blocks in order.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/import.h"
#include "conversion/html/spaces.h"
#include "conversion/model/markdown.h"
#include "filesystem/scratch.h"
#include "others.h"

namespace kimbet::conversion::html {
namespace {

namespace fs = std::filesystem;
using kimbet::testing::file_text;
using kimbet::testing::in_order;
using kimbet::testing::quoted;
using kimbet::testing::run_command;

constexpr std::string_view kSource =
    "# Report\n\nSome *emphasis* and **strong** text with a [link](https://example.org/page)."
    "\n\n## Lists\n\n- first\n    - nested\n- second\n\n1. one\n2. two\n\n"
    "> Quoted words\n> over two lines.\n\n"
    "```\ndef f():\n    return 1\n```\n\n"
    "| Name | Count |\n|:-----|------:|\n| apples | 3 |\n";

// The lines of the text that are not blank, each with its end's spaces taken off.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string imported(const fs::path& page) {
  std::vector<messages::Message> notices;
  auto nodes = parse(file_text(page), notices);
  if (!nodes.ok()) return "error " + nodes.error().debug();
  auto text = model::markdown(shown_spaces(std::move(nodes).value()));
  return text.ok() ? text.value() : "error " + text.error().debug();
}

class ReadOthers : public ::testing::Test {
 protected:
  void SetUp() override { kimbet::testing::put(scratch / "in.md", std::string(kSource)); }

  // Runs the command in the scratch folder; a failure fails the calling test.
  void make(const std::string& command) {
    const auto made = run_command("cd " + quoted(scratch.root()) + " && " + command);
    ASSERT_EQ(made.status, 0) << made.output;
  }

  kimbet::testing::Scratch scratch;
};

TEST_F(ReadOthers, PandocsPage) {
  make(std::string(KIMBET_PANDOC) + " -f gfm -s --metadata title=Report in.md -o page.html");
  const std::string markdown = imported(scratch / "page.html");
  EXPECT_TRUE(in_order(lines_of(markdown),
                       {"# Report", "## Lists", "* first", "  * nested", "* second", "1. one",
                        "1. two", "> Quoted words over two lines.", "````",
                        "def f():", "    return 1", "````", "| Name | Count |", "| apples | 3 |"}))
      << markdown;
  EXPECT_NE(markdown.find("Some *emphasis* and **strong** text with a "
                          "[link](https://example.org/page)."),
            std::string::npos)
      << markdown;
}

TEST_F(ReadOthers, LibreOfficesPageOfAnOdt) {
  make(std::string(KIMBET_PANDOC) + " in.md -o in.odt");
  make(std::string(KIMBET_SOFFICE) + " --headless --norestore -env:UserInstallation=file://" +
       (scratch / "profile").string() + " --convert-to html in.odt");
  const std::string markdown = imported(scratch / "in.html");
  // LibreOffice writes each level of a list as a list of its own, and the quote as one line;
  // every item, the code's indentation and the page's footer come back, but no empty line.
  EXPECT_TRUE(in_order(lines_of(markdown),
                       {"# Report", "## Lists", "* first", "- nested", "* second", "1. one",
                        "1. two", "> Quoted words over two lines.", "def f():", "    return 1",
                        "| Name | Count |", "| apples | 3 |", "1"}))
      << markdown;
  EXPECT_NE(markdown.find("Some *emphasis* and **strong** text with a "), std::string::npos)
      << markdown;
}

}  // namespace
}  // namespace kimbet::conversion::html
