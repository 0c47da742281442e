/*
 * Checks the plain text taken from an HTML table: one line per row, with cells parted by tabs.
 * Each case parses a fragment and hands over its first node, which has to be an element.
 */
#include <gtest/gtest.h>

#include "publish/dom/parse.h"
#include "publish/raster/table_text.h"

namespace kimbet::publish::raster {
namespace {

std::string text_of(std::string_view html) {
  const dom::Nodes nodes = dom::parse_fragment(html);
  return table_text(*nodes.at(0).element());
}

TEST(TableText, RowsByLineCellsByTab) {
  EXPECT_EQ(text_of("<table><thead><tr><th>Name</th><th>Age</th></tr></thead>"
                    "<tbody><tr><td>Ann</td><td>31</td></tr></tbody></table>"),
            "Name\tAge\nAnn\t31");
  // The line break and U+3000 count as white space; the empty cell still takes its place, hence
  // two tabs in a row.
  EXPECT_EQ(text_of("<table><tr><td>  two \n\u3000 words  </td><td></td><td><b>x</b> y</td></tr>"
                    "</table>"),
            "two words\t\tx y");
  EXPECT_EQ(text_of("<table><caption>c</caption></table>"), "");
  // A nested table's rows are rows too, after the row that holds them.
  EXPECT_EQ(text_of("<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>"),
            "ab\nb");
}

}  // namespace
}  // namespace kimbet::publish::raster
