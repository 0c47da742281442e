// Random Markdown in every language, hostile where it can be (titles, destinations, info
// strings, labels, language tags), through every pass and the page: the markup must read as
// ours (html/markup_check.h).

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/body.h"
#include "conversion/html/page.h"
#include "conversion/html/passes.h"
#include "conversion/model/headings.h"
#include "html/document.h"
#include "html/markup_check.h"
#include "html/random_markdown.h"

namespace kimbet::conversion::html {
namespace {

using testing::document;
using testing::kTags;
using testing::markup_fault;
using testing::random_markdown;

TEST(RenderProperty, RandomDocumentsGiveOnlyOurMarkup) {
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(24);
  // The first record spells select 1, the body of the sql block in kBlocks, so it matches whenever
  // that block is drawn.
  const std::vector<Highlighted> code = {
      {{{"tok-keyword", "select"}, {"", " 1"}}},
      {{{"\"><x", "word"}, {"tok-string", "<&>"}}},
  };
  const std::vector<Formula> formulas = {{"x<y", false, "<span class=\"katex\">x</span>"},
                                         {"a&b", true, "<span class=\"katex-display\">a</span>"}};
  const AlertLabels labels = {{"note", "<Note & \"more\">"}};
  for (int round = 0; round < 300; ++round) {
    const auto markdown = random_markdown(random);
    const auto tag = kTags[random() % kTags.size()];
    auto nodes = document(markdown);
    model::toc(nodes, true);
    apply_highlight(nodes, code);
    apply_math(nodes, formulas);
    apply_alerts(nodes, labels);
    apply_footnotes(nodes, "\"Notes\" <&>");
    EXPECT_EQ(markup_fault(body(nodes)), "") << markdown;
    // random() % 12 gives steps 0 to 11 and the spacing table ends at 8, so steps beyond it are
    // tried too.
    EXPECT_EQ(markup_fault(page_with(nodes, {{"ink", "red"}}, random() % 12, random() % 2,
                                     "@font-face{}", tag)),
              "")
        << markdown << "\ntag: " << tag;
    // Stops after the first bad round, so the log shows one document. The leading colons are
    // needed: here testing alone means the renderer's own test namespace.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(RenderProperty, TheDeepestDocumentGoesThroughEveryPass) {
  // 120 quotes, the innermost an alert: near the nesting limit of parsed documents.
  std::string markdown;
  for (int level = 0; level < 120; ++level) markdown += "> ";
  // The second line repeats the 120 marks to stay inside the innermost quote; the note's
  // definition comes after a blank line, outside the quotes.
  markdown += "[!NOTE]\n" + std::string(120, '>') + " x[^1]\n\n[^1]: y";
  auto nodes = document(markdown);
  apply_highlight(nodes, {});
  apply_math(nodes, {});
  apply_alerts(nodes, {});
  apply_footnotes(nodes, "Notes");
  const auto html = body(nodes);
  EXPECT_EQ(markup_fault(html), "");
  EXPECT_NE(html.find("markdown-alert-title"), std::string::npos);
  // body writes dir on the item, which render does not in the tests of the passes.
  EXPECT_NE(html.find("<li dir=\"auto\" id=\"fn-1\">"), std::string::npos);
}

TEST(RenderProperty, TheCheckSeesFaults) {
  // Each string breaks at least one rule: a cut tag, bare signs, crossed, unclosed or unopened
  // elements, an unknown name, a value without quotes. A check that accepted anything would let
  // the tests above pass, and fails here.
  for (const char* bad : {"<p>a</p", "a > b", "a & b", "<p><em></p></em>", "<p>x", "<x>",
                          "<a href=\"&\">", "<p title=x>", "</p>"}) {
    EXPECT_NE(markup_fault(bad), "") << bad;
  }
  EXPECT_EQ(markup_fault("<p dir=\"auto\">a &amp; &#1488; &#x5d0;<br /></p>"), "");
}

}  // namespace
}  // namespace kimbet::conversion::html
