// The document model built from Markdown: parse's own rules on top of the parser.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/parse/parse.h"
#include "describe.h"

namespace kimbet::conversion::model {
namespace {

using testing::describe;

// Gives the described model, or "error " and the error's display text, so that one string
// comparison covers success and refusal alike. A caller that wants to look at the notices passes
// its own vector; otherwise they are collected locally and dropped.
std::string model_text(const std::string& markdown,
                       std::vector<messages::Message>* notices = nullptr) {
  std::vector<messages::Message> own;
  Result<std::vector<Node>> nodes = parse(markdown, notices ? *notices : own);
  if (!nodes.ok()) return "error " + nodes.error().display();
  return describe(*nodes);
}

struct Case {
  const char* markdown;
  const char* model;
};

class ParseCases : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCases, BuildsTheModel) {
  EXPECT_EQ(model_text(GetParam().markdown), GetParam().model);
}

// Neighbouring Text nodes are not merged, so a backslash pair that is no math shows up as several
// pieces: "\( a \)" gives "( a " and ")". An escaped backslash before a parenthesis opens no math
// either. Raw HTML blocks keep an HtmlBlock around what they import, even when that is empty, and
// Markdown inside them stays plain text. Headings from raw HTML share the numbering with the
// others: a, a-1, a-2. In "# A <h3>" the tag adds no text but the space before it remains, hence
// the anchor "a-"; the heading nested inside gets none.
INSTANTIATE_TEST_SUITE_P(
    Model, ParseCases,
    ::testing::Values(
        // The table-of-contents paragraph, at the top level only.
        Case{"[TOC]", "Html\"<!-- kimbet:toc -->\n\""},
        Case{"[toc]  \n", "Html\"<!-- kimbet:toc -->\n\""},
        Case{"- [TOC]", "List[Item[Text\"[TOC]\"]]"},
        Case{"> [toc]", "BlockQuote[Paragraph[Text\"[toc]\"]]"},
        // Math in backslash parentheses.
        Case{"\\(a+b\\)", "Paragraph[InlineMath\"a+b\"]"},
        Case{"\\( a \\)", "Paragraph[Text\"( a \",Text\")\"]"},
        Case{"\\(\\)", "Paragraph[Text\"(\",Text\")\"]"},
        Case{"x \\(a\\) y", "Paragraph[Text\"x \",InlineMath\"a\",Text\" y\"]"},
        Case{"\\(a *b* c\\)", "Paragraph[InlineMath\"a *b* c\"]"},
        Case{"\\(a\nb\\)", "Paragraph[Text\"(a\",SoftBreak,Text\"b\",Text\")\"]"},
        Case{"\\\\(a\\)", "Paragraph[Text\"\\(a\",Text\")\"]"},
        // Display math in backslash brackets, over several lines only.
        Case{"\\[\nx^2\n\\]", "Paragraph[DisplayMath\"\nx^2\n\"]"},
        Case{"\\[x^2\\]", "Paragraph[Text\"[x^2\",Text\"]\"]"},
        // Dollar math from the parser.
        Case{"$x$", "Paragraph[InlineMath\"x\"]"}, Case{"$$x$$", "Paragraph[DisplayMath\"x\"]"},
        // Raw HTML.
        Case{"a<br>b", "Paragraph[Text\"a\",HardBreak,Text\"b\"]"},
        Case{"<br>", "Paragraph[HardBreak]"}, Case{"<b>bold</b>", "Paragraph[Text\"bold\"]"},
        Case{"<div>hello</div>", "HtmlBlock[Paragraph[Text\"hello\"]]"},
        // Blocks spread over lines that end at a closing marker are imported whole.
        Case{"<!-- note\nhidden -->\n\nshown", "HtmlBlock[],Paragraph[Text\"shown\"]"},
        Case{"<pre>\nx\n  y\n</pre>", "HtmlBlock[CodeBlock()[Text\"x\n  y\n\"]]"},
        Case{"<script>\nalert(1)\n</script>\nafter", "HtmlBlock[],Paragraph[Text\"after\"]"},
        Case{"<div>\n*a*\n</div>", "HtmlBlock[Paragraph[Text\"*a*\n\"]]"},
        // Front matter produces nothing.
        Case{"---\ntitle: x\n---\n# H", "Heading(1 #h)[Text\"H\"]"},
        Case{"+++\ntitle = 1\n+++\ntext", "Paragraph[Text\"text\"]"},
        // Highlights.
        Case{"==mark==", "Paragraph[InlineHtml\"<mark>\",Text\"mark\",InlineHtml\"</mark>\"]"},
        Case{"a == b", "Paragraph[Text\"a == b\"]"}, Case{"===x===", "Paragraph[Text\"===x===\"]"},
        Case{"==a", "Paragraph[Text\"==a\"]"},
        Case{"==x *e* y==",
             "Paragraph[InlineHtml\"<mark>\",Text\"x \",Emphasis[Text\"e\"],Text\" "
             "y\",InlineHtml\"</mark>\"]"},
        Case{"`==a==`", "Paragraph[Code\"==a==\"]"},
        Case{"```\n==a==\n```", "CodeBlock()[Text\"==a==\n\"]"},
        // Script destinations are emptied, however they are spelt.
        Case{"[x](javascript:alert(1))", "Paragraph[Link()[Text\"x\"]]"},
        Case{"[x](java&#9;script:alert(1))", "Paragraph[Link()[Text\"x\"]]"},
        Case{"[x](<> \"t\")\n\n[y](&#1;JavaScript:x)",
             "Paragraph[Link( 't')[Text\"x\"]],Paragraph[Link()[Text\"y\"]]"},
        Case{"![i](VBScript:x)", "Paragraph[Image()[Text\"i\"]]"},
        Case{"<javascript:alert(1)>", "Paragraph[Link()[Text\"javascript:alert(1)\"]]"},
        Case{"[r]\n\n[r]: javascript:x", "Paragraph[Link()[Text\"r\"]]"},
        Case{"[x](https://a.example/?q)", "Paragraph[Link(https://a.example/?q)[Text\"x\"]]"},
        // Alerts, tables, task lists and footnotes come from the parser.
        Case{"> [!NOTE]\n> body", "BlockQuote(alert 1)[Paragraph[Text\"body\"]]"},
        Case{"- [x] done", "List[Item[TaskListMarker(x),Text\"done\"]]"},
        Case{"a[^1]\n\n[^1]: n",
             "Paragraph[Text\"a\",FootnoteReference\"1\"],FootnoteDefinition(1)[Paragraph["
             "Text\"n\"]]"},
        Case{"|a|\n|:-:|\n|b|",
             "Table[TableHead[TableCell[Text\"a\"]],TableRow[TableCell[Text\"b\"]]]"},
        // Anchors for every heading, repeated texts numbered.
        Case{"# Intro\n## Intro\n> # Intro",
             "Heading(1 #intro)[Text\"Intro\"],Heading(2 "
             "#intro-1)[Text\"Intro\"],BlockQuote[Heading(1 #intro-2)[Text\"Intro\"]]"},
        Case{"# A\n\n<h1>A</h1>\n\n> <h2>A</h2>\n\n# A <h3>",
             "Heading(1 #a)[Text\"A\"],HtmlBlock[Heading(1 "
             "#a-1)[Text\"A\"]],BlockQuote[HtmlBlock[Heading(2 #a-2)[Text\"A\"]]],"
             "Heading(1 #a-)[Text\"A \",Heading(3)[]]"},
        Case{"# Hello ==world==",
             "Heading(1 #hello-world)[Text\"Hello "
             "\",InlineHtml\"<mark>\",Text\"world\",InlineHtml\"</mark>\"]"}));

// Dropping the b tags leaves the text and two notices. A br tag becomes a HardBreak, so nothing is
// lost and nothing is reported.
TEST(Model, NoticesForRawHtml) {
  std::vector<messages::Message> notices;
  EXPECT_EQ(model_text("<b>bold</b>", &notices), "Paragraph[Text\"bold\"]");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].key(), "backend.htmlSanitized");
  // Emptied first, so that the notices of the text above cannot be mistaken for those of the next
  // one.
  notices.clear();
  model_text("a<br>b", &notices);
  EXPECT_TRUE(notices.empty());
}

TEST(Model, NestingLimit) {
  // Starts as 252 spaces; the loop then sets each even position to a quote marker, which gives 126
  // markers, each followed by a space.
  std::string deep(126 * 2, ' ');
  for (std::size_t i = 0; i < 126; ++i) deep[2 * i] = '>';
  // 126 quotes with the paragraph and the text inside them make 128 nested nodes, which is still
  // accepted. The one extra quote below goes over the limit.
  EXPECT_EQ(model_text(deep + "a").substr(0, 11), "BlockQuote[");
  std::string deeper = "> " + deep + "a";
  EXPECT_EQ(model_text(deeper), "error backend.limit limit=128");
  // Parsed again because model_text returns just the display text, which does not show the subject
  // label. The label tells which limit was hit.
  std::vector<messages::Message> notices;
  Result<std::vector<Node>> failed = parse(deeper, notices);
  ASSERT_FALSE(failed.ok());
  // Message is a pointer and may be null, so it is checked before its labels are read.
  ASSERT_NE(failed.error().message(), nullptr);
  EXPECT_EQ(failed.error().message()->labels().at("subject"), "backend.depth");
}

TEST(Model, LineBreakTags) {
  // Capitals do not matter, and white space may stand around the tag and on either side of the
  // slash.
  for (const char* yes : {"<br>", "<BR/>", "<br / >", "  <br>\n", "<Br />"})
    EXPECT_TRUE(is_line_break(yes)) << yes;
  // Any attribute, a missing bracket, a longer name or a second slash makes it an ordinary tag or
  // plain text, not a line break.
  for (const char* no : {"<br class=x>", "<b>", "<br", "br>", "<brr>", "<br//>"})
    EXPECT_FALSE(is_line_break(no)) << no;
}

TEST(Model, EventsAndPlainText) {
  std::vector<messages::Message> notices;
  std::vector<Node> nodes = *parse("# Hello *big* world\n\na\n\nb  \nc", notices);
  // Markup inside the heading adds nothing to the plain text, while the text within it is kept in
  // order.
  EXPECT_EQ(plain(std::span<const Node>(nodes).first(1)), "Hello big world");
  // Nothing is put between the two paragraphs, so a and b touch; the hard break from the two
  // trailing spaces becomes a line break.
  EXPECT_EQ(plain(std::span<const Node>(nodes).subspan(1)), "ab\nc");
  std::vector<Event> list;
  events(nodes, list);
  // Containers give a Start and an End, other nodes a single event. The heading takes 7 (its own
  // two, two for the emphasis, three texts), the paragraph "a" 3 and the last paragraph 5 (its own
  // two, two texts, one break), 15 in all. That puts the start of the emphasis at index 2 and the
  // end of the heading at 6.
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list[0].type, Event::Type::Start);
  EXPECT_EQ(list[0].kind(), Kind::Heading);
  EXPECT_EQ(list[2].kind(), Kind::Emphasis);
  EXPECT_EQ(list[6].type, Event::Type::End);
  EXPECT_EQ(list[6].kind(), Kind::Heading);
  EXPECT_EQ(list.back().type, Event::Type::End);
}

// A Node behaves as a value: copying it copies the whole tree below, not references to shared
// children.
TEST(Model, CopiesAreDeep) {
  std::vector<messages::Message> notices;
  std::vector<Node> nodes = *parse("*a*", notices);
  Node copy = nodes[0];
  // Changes the text two levels down, through Paragraph and Emphasis. A copy that duplicated just
  // the top node would let this change show in the original.
  copy.children()[0].children()[0].text() = "changed";
  EXPECT_EQ(describe(nodes), "Paragraph[Emphasis[Text\"a\"]]");
  // Comparison must reach equally deep, since the two trees differ in nothing but that inner text.
  EXPECT_NE(copy, nodes[0]);
}

}  // namespace
}  // namespace kimbet::conversion::model
