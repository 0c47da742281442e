// White space in imported pages as a browser shows it: the Markdown an HTML text imports as.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/import.h"
#include "conversion/html/spaces.h"
#include "conversion/model/markdown.h"

namespace kimbet::conversion::html {
namespace {

// Runs the import in three steps: parse builds the nodes, shown_spaces settles their white space,
// and markdown writes them out. A failure of the first or last step comes back as text beginning
// with "error ", so the comparison in the test fails and prints the reason. The notices are
// collected because parse takes them, then dropped.
std::string markdown_of(const std::string& html) {
  std::vector<messages::Message> notices;
  auto nodes = parse(html, notices);
  if (!nodes.ok()) return "error " + nodes.error().debug();
  auto text = model::markdown(shown_spaces(std::move(nodes).value()));
  return text.ok() ? text.value() : "error " + text.error().debug();
}

// One row of the table below. The lambda that ends the table turns `name` into part of the test's
// name, so names must be unique, not empty and free of spaces and punctuation, or gtest refuses
// them.
struct SpaceCase {
  const char* name;
  const char* html;
  const char* markdown;
};

class Spaces : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(Spaces, AreThoseABrowserShows) {
  // One side is a std::string, so this compares characters and not pointers.
  EXPECT_EQ(markdown_of(GetParam().html), GetParam().markdown);
}

// Each row pairs a page with its exact Markdown, final newline included. In "one \n<br>\n two" the
// space and newline before the break and those after it vanish, and the break itself is written as
// a backslash and a newline: "one\\\ntwo\n".
INSTANTIATE_TEST_SUITE_P(
    Import, Spaces,
    ::testing::Values(
        SpaceCase{"ListsWrittenAcrossLines",
                  "<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>\n<ol>\n<li>c</li>\n</ol>",
                  "* a\n* b\n\n1. c\n"},
        SpaceCase{
            "NestedListsAndItemsOfParagraphs",
            "<ul>\n<li>\n<p>a</p>\n<ul>\n<li>b</li>\n</ul>\n</li>\n<li><p>c</p>\n</li>\n</ul>",
            "* a\n\n  * b\n\n* c\n"},
        SpaceCase{"TextLooseInAListIsAnItem", "<ul>\n loose <li>a</li></ul>", "* loose\n* a\n"},
        SpaceCase{"IndentationIsNoCode", "<p>\n\tIndented by a tab\n\tover two lines.</p>",
                  "Indented by a tab over two lines.\n"},
        SpaceCase{
            "RunsAcrossElementsAreOneSpace",
            "<h2>  zlib <em> Usage </em>  Example </h2>\n<p>See\n<a href=\"types.html\">Types</a>"
            " and the\n<code>ffi_cif</code> entry.</p>",
            "## zlib *Usage* Example\n\nSee [Types](types.html) and the `ffi_cif` entry.\n"},
        SpaceCase{"NoEscapeAfterALinksAddress",
                  "<p>See <a href=\"zpipe.c\">zpipe.c</a>: it reads\n(<a href=\"a\">a</a>)</p>",
                  "See [zpipe.c](zpipe.c): it reads ([a](a))\n"},
        SpaceCase{"NoSpaceBesideAHardBreak", "<p>one \n<br>\n two</p>", "one\\\ntwo\n"},
        SpaceCase{"BlankParagraphsShowNothing",
                  "<p>a</p>\n<p> </p>\n<p>\n</p><div>\n</div><p><br>\n</p><p>b<br></p>",
                  "a\n\nb\n"},
        SpaceCase{
            "QuotesAndTablesOfIndentedSource",
            "<blockquote>\n  <p>q</p>\n</blockquote>\n<table>\n <tr>\n  <th> x </th>\n"
            "  <th>y</th>\n </tr>\n <tr>\n  <td>1</td>\n  <td>\n   2\n  </td>\n </tr>\n</table>",
            "> q\n\n| x | y |\n|---|---|\n| 1 | 2 |\n"},
        SpaceCase{"CodeKeepsItsSpaces", "<pre><code>  a\n\n    b\n</code></pre>",
                  "````\n  a\n\n    b\n````\n"},
        SpaceCase{"NoBreakingSpacesStay", "<p>a&nbsp;&nbsp;b</p>", "a\u00a0\u00a0b\n"},
        SpaceCase{"ATaskBoxThenItsText",
                  "<ul>\n<li><input type=\"checkbox\" checked>\n done</li>\n</ul>",
                  "* [x] done\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kimbet::conversion::html
