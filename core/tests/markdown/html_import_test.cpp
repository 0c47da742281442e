// HTML import: sanitiser, walk, tables and block normalisation.

#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/html/import.h"
#include "conversion/html/markup.h"
#include "conversion/model/blocks.h"
#include "describe.h"

namespace kimbet::conversion::html {
namespace {

using model::testing::describe;

// Turns an import into one comparable string: the described nodes, or "error " and the error's
// display text, so refusals are tested with the same equality check as results. Notices go to the
// caller's vector if one is given, otherwise to a local one that is dropped.
std::string imported(const std::string& html, std::vector<messages::Message>* notices = nullptr) {
  std::vector<messages::Message> own;
  Result<std::vector<model::Node>> nodes = parse(html, notices ? *notices : own);
  if (!nodes.ok()) return "error " + nodes.error().display();
  return describe(*nodes);
}

struct Case {
  const char* html;
  const char* model;
};

class ImportCases : public ::testing::TestWithParam<Case> {};

TEST_P(ImportCases, Imports) {
  EXPECT_EQ(imported(GetParam().html), GetParam().model);
}

// An empty model means that nothing was left to show. White space between list items stays as Text
// nodes, while loose inline content is gathered into paragraphs. A link without a usable
// destination is replaced by its content, and tabs, line breaks or capitals in a script scheme do
// not hide it; an image with a data address stays, with an empty destination and its alt text. A
// list start that is no number falls back to 1. The first table row becomes the head, so a table
// whose first row has no cells yields nothing. The line break right after the pre tag is dropped,
// later ones are kept.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportCases,
    ::testing::Values(
        Case{"<p>Hello <b>world</b></p>", "Paragraph[Text\"Hello \",Strong[Text\"world\"]]"},
        Case{"Just text", "Paragraph[Text\"Just text\"]"}, Case{"   ", ""},
        Case{"<script>alert(1)</script><p>x</p>", "Paragraph[Text\"x\"]"},
        Case{"<style>p{}</style><!-- c --><p>x</p>", "Paragraph[Text\"x\"]"},
        Case{"<section><p>a</p></section>", "Paragraph[Text\"a\"]"},
        Case{"<ul>\n<li>a</li>\n<li>b</li>\n</ul>",
             "List[Text\"\n\",Item[Text\"a\"],Text\"\n\",Item[Text\"b\"],Text\"\n\"]"},
        Case{"<ol start=\"4\"><li>a</li></ol>", "List(4)[Item[Text\"a\"]]"},
        Case{"<ol start=\"x\"><li>a</li></ol>", "List(1)[Item[Text\"a\"]]"},
        Case{"<ol><li>a</li></ol>", "List(1)[Item[Text\"a\"]]"},
        Case{"<ul><li><input type=\"checkbox\" checked> done</li></ul>",
             "List[Item[TaskListMarker(x),Text\" done\"]]"},
        Case{"<ul><li><input type=\"CHECKBOX\"> x</li></ul>", "List[Item[Text\" x\"]]"},
        Case{"<pre><code class=\"language-sql\">select 1</code></pre>",
             "CodeBlock(sql)[Text\"select 1\"]"},
        Case{"<pre><code class=\"lang-sql\">x</code></pre>", "CodeBlock()[Text\"x\"]"},
        Case{"<pre><code class=\"language\">x</code></pre>", "CodeBlock()[Text\"x\"]"},
        Case{"<pre>\n\n  a <b>b</b></pre>", "CodeBlock()[Text\"\n  a b\"]"},
        Case{"<a>x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"\">x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"javascript:f()\">x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"java&#9;script:f()\">x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"&#10; &#9;javascript:f()\">x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"JAVASCRIPT:f()\">x</a>", "Paragraph[Text\"x\"]"},
        Case{"<a href=\"page.html\" title=\"t\">x</a>",
             "Paragraph[Link(page.html 't')[Text\"x\"]]"},
        Case{"<a href=\"mailto:a@b.c\">x</a>", "Paragraph[Link(mailto:a@b.c)[Text\"x\"]]"},
        Case{"<p><img src=\"data:image/png;base64,AAAA\" alt=\"p\"></p>",
             "Paragraph[Image()[Text\"p\"]]"},
        Case{"<img src=\"a.png\">", "Paragraph[Image(a.png)[Text\"\"]]"},
        Case{"<p>x</p><img src=\"s.png\">",
             "Paragraph[Text\"x\"],Paragraph[Image(s.png)[Text\"\"]]"},
        Case{"<figure><img src=\"s.png\"><figcaption> </figcaption></figure>",
             "Paragraph[Image(s.png)[Text\"\"],Text\" \"]"},
        Case{"<div> <a href=\"x.html\"> </a> <b>\n</b> <code> </code></div>", ""},
        Case{"<p><img src=\"a.png\"></p>", "Paragraph[Image(a.png)[Text\"\"]]"},
        Case{"<table><tr><td align=\"center\">a</td><td>b</td></tr></table>",
             "Table[TableHead[TableCell[Text\"a\"],TableCell[Text\"b\"]]]"},
        Case{"<table><tr></tr><tr><td>a</td></tr></table>", ""},
        Case{"<table><caption>c</caption></table>", ""},
        Case{"<table><tr><td><p>a</p><p>b</p></td></tr></table>",
             "Table[TableHead[TableCell[Text\"a\",Text\"b\"]]]"},
        Case{"<div>a<p>b</p>c</div>",
             "Paragraph[Text\"a\"],Paragraph[Text\"b\"],Paragraph[Text\"c\"]"},
        Case{"<blockquote><p>q</p></blockquote>", "BlockQuote[Paragraph[Text\"q\"]]"},
        Case{"<h2>T</h2><hr><p>a<br>b</p>",
             "Heading(2)[Text\"T\"],Rule,Paragraph[Text\"a\",HardBreak,Text\"b\"]"},
        Case{"<p><code>a<b>b</b></code> <s>s</s> <del>d</del> <em>e</em> <i>i</i></p>",
             "Paragraph[Code\"ab\",Text\" \",Strikethrough[Text\"s\"],Text\" "
             "\",Strikethrough[Text\"d\"],Text\" \","
             "Emphasis[Text\"e\"],Text\" \",Emphasis[Text\"i\"]]"},
        Case{"<html><head><title>t</title></head><body><p>b</p></body></html>",
             "Paragraph[Text\"b\"]"},
        Case{"<frameset><frame src=x></frameset>", ""}));

// The first row sets the width at two columns. The row of three loses its last cell and the row of
// one gains an empty cell, and these two misfits leave two notices.
TEST(Import, MergedTableRowsAreFittedAndNoted) {
  std::vector<messages::Message> notices;
  EXPECT_EQ(imported("<table><tr><td>a</td><td>b</td></tr>"
                     "<tr><td>1</td><td>2</td><td>3</td></tr><tr><td>x</td></tr></table>",
                     &notices),
            "Table[TableHead[TableCell[Text\"a\"],TableCell[Text\"b\"]],"
            "TableRow[TableCell[Text\"1\"],TableCell[Text\"2\"]],TableRow[TableCell[Text\"x\"],"
            "TableCell[]]]");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].key(), "backend.mergedTable");
}

TEST(Import, Alignments) {
  std::vector<messages::Message> notices;
  // Dereferenced unchecked, so this fixed table has to import without an error.
  std::vector<model::Node> nodes = *parse(
      "<table><tr><td align=\"center\">a</td><td>b</td><td align=\"RIGHT\">c</td></tr></table>",
      notices);
  ASSERT_EQ(nodes.size(), 1u);
  // One entry per column, None where the attribute is missing. The value is matched as written:
  // RIGHT in capitals also gives None.
  EXPECT_EQ(nodes[0].table().alignments,
            (std::vector<model::Alignment>{model::Alignment::Center, model::Alignment::None,
                                           model::Alignment::None}));
}

TEST(Import, DepthLimit) {
  // Opens the given number of spans and closes none, so the text sits inside all of them. Spans
  // leave no node of their own, which is why the result begins with a paragraph and its text.
  auto nested = [](std::size_t depth) {
    std::string html;
    for (std::size_t i = 0; i < depth; ++i) html += "<span>";
    return html + "x";
  };
  // The fragment root is the html element; the body's children sit one level below it.
  EXPECT_EQ(imported(nested(128)).substr(0, 14), "Paragraph[Text");
  // The limit is inclusive: 128 spans pass and one more is refused.
  EXPECT_EQ(imported(nested(129)), "error backend.limit limit=128");
  // Very deep texts are refused before the HTML parser meets them.
  EXPECT_EQ(imported(nested(100000)), "error backend.limit limit=128");
  // Many open tags are not the same as deep nesting. Each li closes the one before it along with
  // the paragraph inside, and a td outside a table is ignored, so 5000 repeats stay shallow and
  // must not be refused by a check that merely counts start tags.
  std::string unclosed;
  for (int i = 0; i < 5000; ++i) unclosed += "<p>a<li>b<td>c";
  EXPECT_EQ(imported(unclosed).substr(0, 6), "Paragr");
}

// The blank text before the rule forms a run with nothing to show and is dropped. The nodes after
// it share one paragraph: an Item outside a list does not end a run, and its em space is kept
// because the run already shows text.
TEST(Import, NormalizeKeepsBlocksAndGathersLooseNodes) {
  std::vector<model::Node> nodes;
  nodes.push_back(model::Node::text(" "));
  nodes.push_back(model::Node::leaf(model::Kind::Rule));
  nodes.push_back(model::Node::text("a"));
  nodes.push_back(model::Node::container(model::Kind::Emphasis, {model::Node::text("b")}));
  nodes.push_back(model::Node::container(model::Kind::Item, {model::Node::text("\xE2\x80\x83")}));
  EXPECT_EQ(describe(model::normalize_blocks(std::move(nodes))),
            "Rule,Paragraph[Text\"a\",Emphasis[Text\"b\"],Item[Text\"\xE2\x80\x83\"]]");
}

// A run is dropped only when it shows nothing; a picture or note reference without any text
// beside it is a run of its own.
TEST(Import, NormalizeKeepsRunsOfPicturesAndNotesWithoutText) {
  // The alt text is empty, so a run holding this picture cannot be kept on account of its text.
  const auto picture = [] {
    return model::Node::link(model::Kind::Image,
                             model::LinkData{model::LinkType::Inline, "p.png", "", ""},
                             {model::Node::text("")});
  };
  // The rules split the nodes into four runs. The first keeps its leading space too, since a run
  // is kept or dropped as a whole.
  std::vector<model::Node> nodes;
  nodes.push_back(model::Node::text(" "));
  nodes.push_back(picture());
  nodes.push_back(model::Node::leaf(model::Kind::Rule));
  // The picture is one level down here, so the test for something visible has to look inside
  // containers.
  nodes.push_back(model::Node::container(model::Kind::Strong, {picture()}));
  nodes.push_back(model::Node::leaf(model::Kind::Rule));
  nodes.push_back(model::Node::leaf(model::Kind::FootnoteReference, "1"));
  nodes.push_back(model::Node::leaf(model::Kind::Rule));
  // This last run holds just a line break in an Emphasis and a soft break, so it goes and the
  // expected text ends with the rule.
  nodes.push_back(model::Node::container(model::Kind::Emphasis, {model::Node::text("\n")}));
  nodes.push_back(model::Node::leaf(model::Kind::SoftBreak));
  EXPECT_EQ(describe(model::normalize_blocks(std::move(nodes))),
            "Paragraph[Text\" \",Image(p.png)[Text\"\"]],Rule,"
            "Paragraph[Strong[Image(p.png)[Text\"\"]]],Rule,"
            "Paragraph[FootnoteReference\"1\"],Rule");
}

TEST(Import, LoneTagsAndCommentsImportAsTheyWouldThroughTheParser) {
  // parse answers lone tags and comments without the HTML parser; the full road must agree.
  for (const char* tag : {"<b>",
                          "</b>",
                          "<a href=\"x.html\" title='t'>",
                          "</a>",
                          "<span class=x/>",
                          "<P>",
                          "</p>",
                          "</br>",
                          "<table>",
                          "<li>",
                          "<tr>",
                          "<td align=center>",
                          "<code>",
                          "<div>\n",
                          "  <section>\n",
                          "</unknown>",
                          "<wbr>",
                          "<hr>",
                          "<img src=a alt=b>",
                          "<image alt=b>",
                          "<h1>",
                          "<pre>",
                          "<ul>",
                          "<blockquote>",
                          "<input type=checkbox>",
                          "<x-custom>",
                          "<!-- c -->",
                          "<!-- YAML\nadded: v1\n-->\n",
                          "  <!---->  ",
                          "<!-->",
                          "<!--->",
                          "<!-- <!-- -- -->",
                          "<!-- a --> b",
                          "<!-- a --!> b -->",
                          "<!-- a --><!-- b -->",
                          "<!-- a --><p>b</p>"}) {
    // Separate vectors, so that the number of notices can be compared as well as the nodes.
    std::vector<messages::Message> quick;
    std::vector<messages::Message> full;
    // Some of the inputs merely resemble a lone comment and must not be answered as one: in "<!--
    // a --!> b -->" the comment ends at --!>, which leaves b as text, and others have a second
    // comment or a paragraph after the first.
    Result<std::vector<model::Node>> a = parse(tag, quick);
    Result<std::vector<model::Node>> b = detail::import_text(tag, full);
    // Both results are dereferenced below, so both must have succeeded; the streamed tag tells
    // which input failed.
    ASSERT_TRUE(a.ok() && b.ok()) << tag;
    EXPECT_EQ(describe(*a), describe(*b)) << tag;
    EXPECT_EQ(quick.size(), full.size()) << tag;
  }
  // Agreement alone would also hold if both roads gave the same wrong answer, so two results are
  // pinned down. The HTML parser reads an image tag as img.
  EXPECT_EQ(imported("<hr>"), "Rule");
  EXPECT_EQ(imported("<image alt=b>"), "Paragraph[Image()[Text\"b\"]]");
}

// Lists and tables nested in each other count every level, as the parser builds them: an
// item closes no item of an outer list, a row no row of an outer table. The quick reading
// that spares the parser deep texts must not see them as shallow.
TEST(Import, NestedListsAndTablesCountEveryLevel) {
  const auto repeated = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const struct {
    std::string_view piece;
    int levels;  // each piece opens
  } cases[] = {
      {"<ul><li>", 2},         {"<ol><li>x", 2},       {"<dl><dd>", 2},
      {"<blockquote><li>", 2}, {"<table><tr><td>", 3},
  };
  for (const auto& [piece, levels] : cases) {
    // The division gives the most pieces that fit: 500 of two levels make exactly 1000, 333 of
    // three make 999. One more piece makes 1002 in either case, so the pair of checks pins the
    // limit closely.
    EXPECT_TRUE(detail::nesting_within(repeated(piece, 1000 / levels), 1000)) << piece;
    EXPECT_FALSE(detail::nesting_within(repeated(piece, 1000 / levels + 1), 1000)) << piece;
  }
  // The same text through the whole import: 200000 levels end in the ordinary limit error.
  EXPECT_EQ(imported(repeated("<ul><li>", 100000)), "error backend.limit limit=128");
  // Items and cells of one list or table still close each other.
  EXPECT_TRUE(detail::nesting_within("<ul>" + repeated("<li>a<div>b", 2000), 8));
  // Each new row closes the row and cell before it, so 2000 rows need no more depth than one.
  EXPECT_TRUE(detail::nesting_within("<table>" + repeated("<tr><td>a<td>b", 2000), 8));
}

// The parser compares each attribute with every one before it in its tag: a tag reaches it
// with at most 64, cut to the first of each name the import keeps.
TEST(Import, ATagOfManyAttributesReachesTheParserWithFew) {
  // Every name is different (a0, a1 and so on), so none of these attributes could be dropped as a
  // mere repeat.
  const auto junk = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"v\"";
    return out;
  };
  // No value means that nothing had to be cut and the original text can be used as it is.
  EXPECT_EQ(detail::fewer_attributes("<p a=1 b=2>x</p>"), std::nullopt);
  // Mixes what the cutter has to read correctly: capitals in names, both kinds of quotes and none,
  // a line break between attributes, a repeated alt, and an end tag with attributes of its own.
  const std::string many = "<p>a</p><IMG" + junk(300000) +
                           " SRC='pic.png' alt=\"first\"\n alt=second title=t /><p>b</p></p" +
                           junk(100) + ">";
  const std::optional<std::string> fewer = detail::fewer_attributes(many);
  ASSERT_TRUE(fewer);
  // What is kept is copied as spelt, quotes and capitals included. Of the two alt attributes the
  // first stays, the end tag loses all of its attributes, and the text around the tags is
  // unchanged.
  EXPECT_EQ(*fewer, "<p>a</p><IMG SRC='pic.png' alt=\"first\" title=t /><p>b</p></p>");
  // The import as a whole gives the picture its destination, title and first alt text despite the
  // 300000 attributes before them.
  EXPECT_EQ(imported(many),
            "Paragraph[Text\"a\"],Paragraph[Image(pic.png 't')[Text\"first\"]],"
            "Paragraph[Text\"b\"]");
  // Raw text and comments hold no tags to cut.
  const std::string raw = "<textarea><b" + junk(100) + "></textarea><!-- <i" + junk(100) + "> -->";
  // Both inner tags have 100 attributes, well over 64, yet there is nothing to cut: to the parser
  // they are characters of a textarea and of a comment, and cutting them would change content.
  EXPECT_EQ(detail::fewer_attributes(raw), std::nullopt);
}

// The stop is requested before parse is called, so even this short text must end in the cancelled
// error and not in a partial list of nodes.
TEST(Import, AStopEndsTheImport) {
  std::stop_source stop;
  stop.request_stop();
  std::vector<messages::Message> notices;
  const auto nodes = parse("<p>a</p><p>b</p>", notices, stop.get_token());
  // Guards the next line, which reads the error and needs a failed result.
  ASSERT_FALSE(nodes.ok());
  EXPECT_EQ(nodes.error().display(), "backend.cancelled");
}

}  // namespace
}  // namespace kimbet::conversion::html
