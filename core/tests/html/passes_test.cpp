/*
 * Checks what the passes for code highlighting, formulas, alerts and footnotes do to a parsed
 * document. The tables of cases go through small helpers that parse Markdown, apply one pass to
 * the nodes in place and render them, so an expected string also depends on the parser and on the
 * renderer's escaping. The passes look up their results in what the caller hands in: highlighted
 * parts by the code's text, formulas by TeX and display, alert titles by label.
 */
#include "conversion/html/passes.h"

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

std::string highlighted(std::string_view markdown, const std::vector<Highlighted>& records) {
  auto nodes = document(markdown);
  apply_highlight(nodes, records);
  return render(nodes);
}

TEST(Highlight, ReplacesMatchedCodeBlocksByTheirParts) {
  // The parts joined give select 1 <2, the text of the code block without its last line feed; that
  // is what makes the record match. An empty class gives bare text without a span.
  const Highlighted select{{{"tok-keyword", "select"}, {"", " 1 <"}, {"tok-number", "2"}}};
  struct Case {
    std::string markdown;
    std::vector<Highlighted> records;
    std::string html;
  };
  const std::string parts =
      "<span class=\"tok-keyword\">select</span> 1 &lt;<span class=\"tok-number\">2</span>"
      "\n</code></pre>\n";
  // The record is found by the code's text, not its language, so the indented block gets the same
  // parts. The class takes the whole info string, but is left out for c++ and for 121 characters,
  // while 120 still pass. With two records for x the later one, c, wins. Part classes that are too
  // long or hold a quote are dropped and their text stays. The quoted block shows that nested
  // nodes are reached.
  const Case cases[] = {
      {"```sql\nselect 1 <2\n```", {select}, "<pre><code class=\"language-sql\">" + parts},
      {"```sql ignore\nselect 1 <2\n```",
       {select},
       "<pre><code class=\"language-sql ignore\">" + parts},
      {"```c++\nselect 1 <2\n```", {select}, "<pre><code>" + parts},
      {"```" + std::string(121, 'a') + "\nselect 1 <2\n```", {select}, "<pre><code>" + parts},
      {"```" + std::string(120, 'a') + "\nselect 1 <2\n```",
       {select},
       "<pre><code class=\"language-" + std::string(120, 'a') + "\">" + parts},
      {"    select 1 <2", {select}, "<pre><code>" + parts},
      {"```sql\nother\n```", {select}, "<pre><code class=\"language-sql\">other\n</code></pre>\n"},
      {"```\nx\n```",
       {{{{"a", "y"}}}, {{{"b", "x"}}}, {{{"c", "x"}}}},
       "<pre><code><span class=\"c\">x</span>\n</code></pre>\n"},
      {"```\nx<\n```",
       {{{{std::string(121, 'k'), "x"}, {"a\"b", "<"}}}},
       "<pre><code>x&lt;\n</code></pre>\n"},
      {"> ```\n> x\n> ```",
       {{{{"k", "x"}}}},
       "<blockquote>\n<pre><code><span class=\"k\">x</span>\n</code></pre>\n</blockquote>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(highlighted(c.markdown, c.records), c.html) << c.markdown;
}

TEST(Highlight, ATextEndingInALineFeedMatchesARecordWithoutIt) {
  // The text ends in two line feeds, the record has none, and the result has exactly one before
  // the closing tags.
  auto nodes = std::vector<Node>{Node::code_block({true, "x"}, {Node::text("a\n\n")})};
  apply_highlight(nodes, std::vector<Highlighted>{{{{"", "a"}}}});
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].kind(), Kind::Html);
  EXPECT_EQ(nodes[0].text(), "<pre><code class=\"language-x\">a\n</code></pre>\n");
}

std::string with_math(std::string_view markdown, const std::vector<Formula>& formulas) {
  auto nodes = document(markdown);
  apply_math(nodes, formulas);
  return render(nodes);
}

// TeX and display must both agree, so $x$ and $$x$$ take different records. Spaces around the
// leaf's TeX do not count: $$ x $$ finds x. $y$ takes y2, from the record spelled without spaces,
// and $z$, which has no record, keeps its source in a math span.
TEST(Math, FormulasReplaceTheirLeavesByDisplayAndTrimmedTex) {
  const std::vector<Formula> formulas = {{"x", false, "<i>inline</i>"},
                                         {"x", true, "<b>display</b>"},
                                         {" y ", false, "<i>y1</i>"},
                                         {"y", false, "<i>y2</i>"}};
  struct Case {
    const char* markdown;
    const char* html;
  };
  const Case cases[] = {
      {"$x$ $$x$$", "<p><i>inline</i> <b>display</b></p>\n"},
      {"$$ x $$", "<p><b>display</b></p>\n"},
      {"$y$", "<p><i>y2</i></p>\n"},
      {"$z$", "<p><span class=\"math math-inline\">z</span></p>\n"},
      {"- a $x$", "<ul>\n<li>a <i>inline</i></li>\n</ul>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_math(c.markdown, formulas), c.html) << c.markdown;
  const auto nodes = document("$x$");
  auto untouched = nodes;
  // Without formulas the pass must leave the nodes equal to a freshly parsed list.
  apply_math(untouched, {});
  EXPECT_EQ(untouched, nodes);
}

std::string with_alerts(std::string_view markdown, const AlertLabels& labels) {
  auto nodes = document(markdown);
  apply_alerts(nodes, labels);
  return render(nodes);
}

constexpr std::string_view kNoteIcon =
    "<p class=\"markdown-alert-title\"><svg viewBox=\"0 0 16 16\" width=\"16\" height=\"16\" "
    "aria-hidden=\"true\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"><path d=\"M8 1.75a6.25 6.25 0 1 0 0 "
    "12.5a6.25 6.25 0 0 0 0-12.5ZM8 7.25v4M8 4.75v.01\"/></svg>";

TEST(Alerts, TitlesEveryAlertWithItsIcon) {
  struct Case {
    const char* markdown;
    AlertLabels labels;
    std::string html;
  };
  // A label is plain text and gets escaped; without one the kind's name is the title. The alert in
  // a list shows that nested quotes are reached, and a quote that is no alert stays as it was.
  const Case cases[] = {
      {"> [!NOTE]\n> a",
       {},
       "<blockquote class=\"markdown-alert-note\">\n" + std::string(kNoteIcon) +
           "Note</p>\n<p>a</p>\n</blockquote>\n"},
      {"> [!NOTE]\n> a",
       {{"note", "Re<marque>"}},
       "<blockquote class=\"markdown-alert-note\">\n" + std::string(kNoteIcon) +
           "Re&lt;marque&gt;</p>\n<p>a</p>\n</blockquote>\n"},
      {"- > [!NOTE]\n  > a",
       {},
       "<ul>\n<li><blockquote class=\"markdown-alert-note\">\n" + std::string(kNoteIcon) +
           "Note</p>\n<p>a</p>\n</blockquote>\n</li>\n</ul>\n"},
      {"> plain", {}, "<blockquote>\n<p>plain</p>\n</blockquote>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_alerts(c.markdown, c.labels), c.html) << c.markdown;
  // Nine is the length of the path element's opening up to its quote, so the path data begins at
  // 208 in this constant.
  EXPECT_EQ(kNoteIcon.find("<path d=\"") + 9, 208u);
}

TEST(Alerts, TitlesComeFromTheLabelsOrTheKindsName) {
  struct Case {
    model::Alert kind;
    const char* title;
  };
  // Labels are looked up by the kind's name in lower case: tip gives Astuce, while the key Note is
  // passed over and that title stays Note.
  const AlertLabels labels = {{"tip", "Astuce"}, {"Note", "ignored"}};
  for (const auto& c :
       {Case{model::Alert::Note, "Note"}, Case{model::Alert::Tip, "Astuce"},
        Case{model::Alert::Important, "Important"}, Case{model::Alert::Warning, "Warning"},
        Case{model::Alert::Caution, "Caution"}}) {
    EXPECT_EQ(model::alert_title(c.kind, labels), c.title);
  }
  EXPECT_EQ(alert_icons().size(), 5u);
  EXPECT_TRUE(alert_icons().at("caution").starts_with("M5.4 1.75h5.2"));
}

std::string with_footnotes(std::string_view markdown) {
  auto nodes = document(markdown);
  apply_footnotes(nodes, "Foot\"notes");
  return render(nodes);
}

TEST(Footnotes, LinksReferencesAndAppendsTheNotes) {
  struct Case {
    const char* markdown;
    const char* html;
  };
  // Only the first reference to a note carries the id fnref-1, since ids must be unique in a page;
  // the second just links. The back link goes inside a closing paragraph, or after the last block
  // when the note ends in a list. A note without references has no back link, and a reference
  // without a note is numbered but adds no section.
  const Case cases[] = {
      {"a", "<p>a</p>\n"},
      {"a[^x] b[^x]\n\n[^x]: one",
       "<p>a<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup> "
       "b<sup class=\"footnote-ref\"><a href=\"#fn-1\">1</a></sup></p>\n"
       "<section class=\"footnotes\" aria-label=\"Foot&quot;notes\"><ol>\n"
       "<li id=\"fn-1\"><p>one <a href=\"#fnref-1\" class=\"footnote-back\">↩</a></p>\n"
       "</li>\n</ol></section>\n"},
      {"a[^x]\n\n[^x]:\n    - i",
       "<p>a<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup></p>\n"
       "<section class=\"footnotes\" aria-label=\"Foot&quot;notes\"><ol>\n"
       "<li id=\"fn-1\"><ul>\n<li>i</li>\n</ul>\n"
       " <a href=\"#fnref-1\" class=\"footnote-back\">↩</a></li>\n</ol></section>\n"},
      {"a\n\n[^u]: unused",
       "<p>a</p>\n<section class=\"footnotes\" aria-label=\"Foot&quot;notes\"><ol>\n"
       "<li id=\"fn-1\"><p>unused</p>\n</li>\n</ol></section>\n"},
      {"a[^m]",
       "<p>a<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup></p>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_footnotes(c.markdown), c.html) << c.markdown;
}

TEST(Footnotes, ReferencesInsideNotesAreLinkedAfterTheDocument) {
  auto nodes = document("a[^1]\n\n[^1]: see[^2] and[^1]\n\n[^2]: two");
  apply_footnotes(nodes, "N");
  const auto html = render(nodes);
  // Note 1 also refers to itself, and its back link must lead to the text, so the document's
  // reference takes fnref-1 and the one in the note gets no id. Note 2 is first referred to inside
  // note 1, which is why fnref-2 stands there.
  EXPECT_NE(html.find("<li id=\"fn-1\"><p>see<sup class=\"footnote-ref\"><a href=\"#fn-2\" "
                      "id=\"fnref-2\">2</a></sup> and<sup class=\"footnote-ref\"><a "
                      "href=\"#fn-1\">1</a></sup> <a href=\"#fnref-1\" "
                      "class=\"footnote-back\">↩</a></p>"),
            std::string::npos)
      << html;
}

}  // namespace
}  // namespace kimbet::conversion::html
