/*
 * Checks which letters superscript::apply() raises in French text and which it must leave alone.
 * Most cases take the whole path: Markdown is parsed, apply() changes the nodes in place, and
 * shown() flattens them to a string that makes the raised parts visible. The last test looks at
 * the two steps beneath, where run_chars() turns inline nodes into one string and find() returns
 * ranges within it.
 */
#include "conversion/superscript/superscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/document.h"

namespace kimbet::conversion::superscript {
namespace {

using model::Kind;
using model::Node;
constexpr auto parsed = html::testing::document;

// The inline text with raised letters as ^(…), emphasis as *…*, link text as […] and any
// other leaf as its kind's mark.
std::string shown(const std::vector<Node>& nodes) {
  std::string out;
  for (const auto& node : nodes) {
    switch (node.kind()) {
      case Kind::Text:
        out += node.text();
        break;
      case Kind::Superscript:
        out += "^(" + shown(node.children()) + ")";
        break;
      case Kind::Emphasis:
        out += "*" + shown(node.children()) + "*";
        break;
      case Kind::Link:
        out += "[" + shown(node.children()) + "]";
        break;
      case Kind::Image:
        // The alternative text is written out too, so that a letter wrongly raised inside it would
        // show.
        out += "![" + shown(node.children()) + "]";
        break;
      case Kind::Code:
        out += "`" + node.text() + "`";
        break;
      default:
        // The bar marks where a container ends, so nesting can be read off: a table cell 2e gives
        // "2^(e)|", and the end of its row adds a second bar.
        out += node.is_container() ? shown(node.children()) + "|" : "?";
    }
  }
  return out;
}

TEST(Superscripts, RaiseTheFrenchOrdinalsAndAbbreviations) {
  struct Case {
    const char* markdown;
    const char* shown;
  };
  // The refusals matter as much as the matches. IIIIe and MMMMe are no well-formed Roman numerals,
  // while MMMCMXCIXe, 3999, is. Le, Ce, De and Me begin with numeral letters but are words. In
  // "n°x" a letter follows the sign, so it stays. In "1*er*" the raised letters lie within one
  // node, though the digit before them is in another.
  const Case cases[] = {
      {"le 1er mai", "le 1^(er) mai|"},
      {"la 1re fois", "la 1^(re) fois|"},
      {"2e et 3es", "2^(e) et 3^(es)|"},
      {"XIXe siècle", "XIX^(e) siècle|"},
      {"Mme, Mlle et Dr", "M^(me), M^(lle) et D^(r)|"},
      {"2d 2de Ier", "2^(d) 2^(de) I^(er)|"},
      {"n° 5 et nº5", "n^(o) 5 et n^(o)5|"},
      {"nºs 3", "n^(os) 3|"},
      {"n°x nºsa nos", "n°x nºsa nos|"},
      {"1ère 2ème 2nd 22de IIde", "1ère 2ème 2nd 22de IIde|"},
      {"1999 XIX", "1999 XIX|"},
      {"Le Ce De Me Les", "Le Ce De Me Les|"},
      {"IIIe IIIIe MMMMe MMMCMXCIXe", "III^(e) IIIIe MMMMe MMMCMXCIX^(e)|"},
      {"a1er", "a1er|"},
      {"1*er*", "1*^(er)*|"},
      {"1e*r*", "1e*r*|"},  // the letters cross a node boundary
      {"[1er](u)", "[1^(er)]|"},
      {"`1er` ![1er](i)", "`1er` ![1er]|"},
      {"http://x.fr/1er 1er", "http://x.fr/1er 1^(er)|"},
      {"# Le 1er", "Le 1^(er)|"},
      {"| 2e |\n|---|\n| 3e |", "2^(e)||3^(e)|||"},
      {"```\n1er\n```", "1er\n|"},
  };
  for (const auto& c : cases) {
    auto nodes = parsed(c.markdown);
    superscript::apply(nodes, "fr");
    EXPECT_EQ(shown(nodes), c.shown) << c.markdown;
  }
}

TEST(Superscripts, LeaveLanguagesWithoutTheRuleUnchanged) {
  for (const char* tag : {"en", "de", "", "xx"}) {
    auto nodes = parsed("le 1er mai, Mme et n° 5");
    const auto before = nodes;
    superscript::apply(nodes, tag);
    // Compares the nodes and not shown(), which would miss a text node split in two with the same
    // letters.
    EXPECT_EQ(nodes, before) << tag;
  }
}

TEST(Superscripts, FindAgainstTheRunsCharacters) {
  const std::vector<Node> run = {Node::text("1"),
                                 Node::leaf(Kind::InlineHtml, "<mark>"),
                                 Node::container(Kind::Emphasis, {Node::text("er")}),
                                 Node::leaf(Kind::InlineHtml, "</mark>"),
                                 Node::leaf(Kind::SoftBreak),
                                 Node::task_marker(true),
                                 Node::leaf(Kind::Code, "x"),
                                 Node::link(Kind::Image, {}, {Node::text("alt")})};
  // Inline HTML adds no characters, so "1" and the emphasised "er" meet as "1er". The soft break
  // becomes a line feed. Neither the code's text nor the image's alternative text enters the
  // string, where U+FFFC stands in.
  EXPECT_EQ(run_chars(run), U"1er\n\uFFFC\uFFFC");
  const auto rules = languages::rules("fr");
  ASSERT_TRUE(rules && rules->superscripts);
  // The range counts characters of the run and excludes its end: 1 to 3 covers the e and the r of
  // "1er".
  const std::vector<Raise> raised = {{1, 3, "er"}};
  EXPECT_EQ(find(run_chars(run), *rules->superscripts), raised);
}

}  // namespace
}  // namespace kimbet::conversion::superscript
