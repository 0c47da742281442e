// Randomised input for the parser, the model's parse driver, the HTML import and the
// document views, meant to run under AddressSanitizer and UBSan. Random bytes and random
// sequences of Markdown and HTML fragments; the seed is fixed so a failure repeats, and
// KIMBET_FUZZ_ITERATIONS asks for a longer run.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/import.h"
#include "conversion/model/headings.h"
#include "conversion/parse/parse.h"
#include "fuzz.h"
#include "markdown/outline.h"
#include "markdown/parser.h"
#include "markdown/references.h"
#include "markdown/semantic.h"

namespace kimbet::markdown {
namespace {

using testing::fuzz_iterations;

const std::vector<std::string> kFragments = {
    "\n", "\n\n", " ", "  ", "    ", "\t", "\r\n", "\r", "a", "word ", "\xC3\xA9", "\xE6\x97\xA5",
    "\xF0\x9F\x98\x80", "\xFF", "\xC3", std::string(1, '\0'), "*", "**", "_", "__", "~", "~~", "^", "=", "==", "$",
    "$$", "`", "```", "~~~", "[", "]", "[[", "]]", "(", ")", "<", ">", "> ", "- ", "+ ", "* ",
    "1. ", "2) ", "# ", "### ", "---", "***", "===", "|", "| a |", "|-|", ":-:", "\\", "\\(", "\\)",
    "\\[", "\\]", "&amp;", "&#", "&#x41;", ";", "!", "![", "](", "](<", ">)", "\"", "'", "[^", "[^1]",
    "[^1]: ", "[x]: /u", "[x]", "[ ] ", "[x] ", "<div>", "</div>", "<b>", "</b>", "<br>", "<!--",
    "-->", "<?", "?>", "<![CDATA[", "]]>", "<a href=\"javascript:x\">", "<http://a.b>", "<a@b.c>",
    ": ", "{#id .c k=v}", "> [!NOTE]", "+++", "[toc]", "<pre>", "<table><tr><td>", "<span>",
    "\xE2\x80\x83", "\\|"};

std::string random_text(std::mt19937& rng, std::size_t pieces) {
  std::string out;
  if (rng() % 4 == 0) {
    std::size_t n = rng() % (pieces * 4);
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(rng() % 256));
    return out;
  }
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::size_t n = rng() % pieces;
  for (std::size_t i = 0; i < n; ++i) out += kFragments[pick(rng)];
  return out;
}

void check_parse(const std::string& text, const Options& options) {
  Parsed parsed = parse(text, options);
  std::vector<TagKind> open;
  for (const Event& e : parsed.events) {
    ASSERT_LE(e.range.begin, e.range.end);
    ASSERT_LE(e.range.end, text.size());
    if (e.kind == EventKind::Start) open.push_back(e.tag);
    if (e.kind == EventKind::End) {
      ASSERT_FALSE(open.empty());
      ASSERT_EQ(open.back(), e.tag);
      open.pop_back();
    }
  }
  ASSERT_TRUE(open.empty());
  for (const Definition& d : parsed.definitions) ASSERT_LE(d.range.end, text.size());
}

TEST(Fuzz, ParserAndDriverSurviveRandomInput) {
  std::mt19937 rng(20240611);
  const std::size_t runs = fuzz_iterations(1500);
  std::vector<Options> option_sets = {Options{}, Options::all(), conversion::model::parse_options()};
  for (std::size_t i = 0; i < runs; ++i) {
    std::string text = random_text(rng, 120);
    SCOPED_TRACE(::testing::Message() << "run " << i);
    for (const Options& o : option_sets) check_parse(text, o);
    std::vector<messages::Message> notices;
    Result<std::vector<conversion::model::Node>> nodes = conversion::model::parse(text, notices);
    if (nodes.ok()) {
      conversion::model::toc(*nodes, true);
      (void)conversion::model::plain(*nodes);
    }
    ASSERT_TRUE(outline(text).ok());
    ASSERT_TRUE(semantic(text).ok());
    (void)broken_references(text, std::filesystem::temp_directory_path());
  }
}

TEST(Fuzz, HtmlImportSurvivesRandomInput) {
  std::mt19937 rng(7);
  const std::size_t runs = fuzz_iterations(1000) / 2;
  for (std::size_t i = 0; i < runs; ++i) {
    std::string text = random_text(rng, 60);
    std::vector<messages::Message> notices;
    Result<std::vector<conversion::model::Node>> nodes = conversion::html::parse(text, notices);
    if (!nodes.ok()) {
      ASSERT_EQ(nodes.error().message()->key(), "backend.limit");
    }
  }
}

}  // namespace
}  // namespace kimbet::markdown
