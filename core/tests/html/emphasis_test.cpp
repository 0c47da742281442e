/*
 * Checks the passes that wrap single characters or short figures in spans, by comparing rendered
 * HTML with markup spelled out by span() and tcy(). Most inputs are parsed from Markdown; two
 * tests build the nodes by hand, to set where one text leaf ends and the next begins.
 * apply_emphasis changes the nodes it is given, while apply_tcy returns its result.
 */
#include "conversion/html/emphasis.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/render.h"
#include "html/document.h"

namespace kimbet::conversion::html {
namespace {

using model::Kind;
using model::Node;
using testing::document;

// The character is a string because it takes several bytes in UTF-8. It stands both in data-char
// and as the text, without escaping.
std::string span(const std::string& mark, const std::string& c) {
  return "<span class=\"emph\" data-mark=\"" + mark + "\" data-char=\"" + c + "\">" + c + "</span>";
}

std::string tcy(const std::string& figures) {
  return "<span class=\"tcy\">" + figures + "</span>";
}

TEST(Emphasis, EachCharacterTakingTheLanguagesMarkBecomesASpan) {
  struct Case {
    std::string tag;
    std::string markdown;
    std::string html;
  };
  const std::string kanji_kana = "*漢字とカナ*";
  // The language decides both the mark and who takes it: the same five characters all get a sesame
  // in ja, but in zh only the two ideographs get a dot. Strong text alone takes none, yet strong
  // text inside emphasis does. Code and image descriptions stay plain.
  const Case cases[] = {
      {"zh", "*重要*", "<p><em>" + span("dot", "重") + span("dot", "要") + "</em></p>\n"},
      {"ja", kanji_kana,
       "<p><em>" + span("sesame", "漢") + span("sesame", "字") + span("sesame", "と") +
           span("sesame", "カ") + span("sesame", "ナ") + "</em></p>\n"},
      {"zh", kanji_kana, "<p><em>" + span("dot", "漢") + span("dot", "字") + "とカナ</em></p>\n"},
      {"ko", "*한국어漢字*",
       "<p><em>" + span("dotAbove", "한") + span("dotAbove", "국") + span("dotAbove", "어") +
           span("dotAbove", "漢") + span("dotAbove", "字") + "</em></p>\n"},
      {"ja", "*ABC、漢*", "<p><em>ABC、" + span("sesame", "漢") + "</em></p>\n"},
      {"ja", "*ー・*", "<p><em>ー・</em></p>\n"},
      {"en", "*漢*", "<p><em>漢</em></p>\n"},
      {"xx", "*漢*", "<p><em>漢</em></p>\n"},
      {"ja", "**漢**", "<p><strong>漢</strong></p>\n"},
      {"ja", "*a **字** b*", "<p><em>a <strong>" + span("sesame", "字") + "</strong> b</em></p>\n"},
      {"ja", "*![漢](p.png)*", "<p><em><img src=\"p.png\" alt=\"漢\" /></em></p>\n"},
      {"ja", "*`漢`*", "<p><em><code>漢</code></em></p>\n"},
      {"ja", "> - *字*",
       "<blockquote>\n<ul>\n<li><em>" + span("sesame", "字") +
           "</em></li>\n</ul>\n</blockquote>\n"},
      {"ja", "```\n*漢*\n```", "<pre><code>*漢*\n</code></pre>\n"},
  };
  for (const auto& c : cases) {
    auto nodes = document(c.markdown);
    apply_emphasis(nodes, c.tag);
    EXPECT_EQ(render(nodes), c.html) << "[" << c.tag << "] " << c.markdown;
  }
}

TEST(Emphasis, UnmarkedTextStaysOneLeafAndNoEmptyLeafIsMade) {
  const auto spans = emphasis_spans({Node::text("ABC、漢"), Node::text("")}, "sesame");
  // Asserted, since the lines below index both entries.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0], Node::text("ABC、"));
  EXPECT_EQ(spans[1].kind(), Kind::InlineHtml);
}

TEST(Tcy, OneOrTwoFiguresInATextLeafStandUpright) {
  struct Case {
    std::string markdown;
    std::string html;
  };
  // A run is measured whole, so 2024 is not cut into pairs, while the point in 3.14 divides it
  // into 3 and 14. Full-width figures do not count. Link text is entered; code, image descriptions
  // and table cells are not.
  const Case cases[] = {
      {"第3章", "<p>第" + tcy("3") + "章</p>\n"},
      {"12月", "<p>" + tcy("12") + "月</p>\n"},
      {"2024年", "<p>2024年</p>\n"},
      {"3.14", "<p>" + tcy("3") + "." + tcy("14") + "</p>\n"},
      {"１２", "<p>１２</p>\n"},
      {"`3`", "<p><code>3</code></p>\n"},
      {"[第3](u)", "<p><a href=\"u\">第" + tcy("3") + "</a></p>\n"},
      {"![3](p.png)", "<p><img src=\"p.png\" alt=\"3\" /></p>\n"},
      {"```\n3\n```", "<pre><code>3\n</code></pre>\n"},
      {"| 3 |\n|-|\n| 4 |",
       "<table><thead><tr><th>3</th></tr></thead><tbody><tr><td>4</td></tr></tbody></table>\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render(apply_tcy(document(c.markdown))), c.html) << c.markdown;
  }
  // Only the end of the heading is searched for, which leaves its id out of the comparison.
  const auto heading = render(apply_tcy(document("# 第3章")));
  EXPECT_NE(heading.find("第" + tcy("3") + "章</h1>"), std::string::npos) << heading;
}

TEST(Tcy, FiguresSplitOverTwoLeavesAreTwoRunsAndEmptyLeavesGo) {
  // In one leaf 123 would be three figures and stay plain; divided as 12 and 3, each leaf is
  // judged by itself.
  const auto nodes = apply_tcy({Node::container(
      Kind::Paragraph, {Node::text("12"), Node::text("3"), Node::text(""), Node::text("x")})});
  EXPECT_EQ(render(nodes), "<p>" + tcy("12") + tcy("3") + "x</p>\n");
  // Two spans and the x. The rendered string alone would not show whether the empty leaf is gone.
  EXPECT_EQ(nodes[0].children().size(), 3u);
}

}  // namespace
}  // namespace kimbet::conversion::html
