// The pieces paragraphs are made of: paragraph properties, run fonts, runs of inline
// content, the page-number line and the text escaping under all of them.

#include <gtest/gtest.h>

#include "conversion/word/body.h"
#include "conversion/word/page_numbers.h"
#include "conversion/word/xml.h"
#include "word/support.h"

namespace kimbet::conversion::word {
namespace {

using namespace std::literals;
using model::Kind;
using model::Node;
using testing::all;
using testing::count;
using testing::first;

// The markup wrapped in one root, read back.
pugi::xml_document rooted(const std::string& markup) {
  // The runs come as siblings with no common parent, and an XML document has a single root
  // element, hence the wrapper. The XPath queries that begin with /root rely on this name.
  return testing::xml_of("<root>" + markup + "</root>");
}

// What one call to runs() leaves behind: the markup it returned, plus the relationships, media and
// warnings it recorded on the way. The markup stays empty when the call failed.
struct Written {
  Parts parts;
  std::string markup;
  std::vector<messages::Message> warnings;
};

Written runs_of(const std::vector<Node>& nodes, const Images& images = {}) {
  const templates::Look look = testing::look_of("en");
  Written out;
  // The context is handed the parts and warnings of the result itself, so whatever runs() records
  // there goes back to the test with the markup.
  Context context(look, images, out.parts, false, out.warnings);
  auto markup = runs(context, nodes, {});
  // The streamed message is evaluated only when the check fails, so error() isn't asked of a good
  // result. The failure is not fatal; the test goes on with empty markup.
  EXPECT_TRUE(markup.ok()) << markup.error().debug();
  if (markup.ok()) out.markup = *markup;
  return out;
}

// The inline nodes of the document's first paragraph.
std::vector<Node> inline_nodes(std::string_view markdown) {
  std::vector<Node> nodes = testing::model_of(markdown);
  // front() on an empty vector is undefined, so Markdown without any block gives no nodes.
  if (nodes.empty()) return {};
  return nodes.front().children();
}

// Each run as its text and the names of its properties: "bold both: b bCs i iCs".
std::vector<std::string> described(const pugi::xml_node& root) {
  std::vector<std::string> out;
  // The query looks at every depth, so runs inside a w:hyperlink are described as well.
  for (const pugi::xpath_node& found : root.select_nodes("//w:r")) {
    std::string line;
    // Children are taken in order, so a break shows where it stands between texts: "one", w:br,
    // "two" gives "one|two".
    for (const pugi::xml_node child : found.node().children()) {
      if (std::string_view(child.name()) == "w:t") line += child.text().get();
      if (std::string_view(child.name()) == "w:br") line += "|";
    }
    line += ":";
    for (const pugi::xml_node property : found.node().child("w:rPr").children()) {
      line += " ";
      // Cuts the "w:" prefix. substr throws on a name shorter than two characters, so this counts
      // on each property being prefixed.
      line += std::string_view(property.name()).substr(2);
      // A missing attribute converts to false. Switches such as w:b, and w:rFonts, which has no
      // w:val, are then listed by name alone, while w:vertAlign becomes "vertAlign=superscript".
      if (const auto value = property.attribute("w:val")) line += "=" + std::string(value.value());
    }
    out.push_back(line);
  }
  return out;
}

// The children of w:pPr form a sequence in the schema, so their order counts. Comparing the whole
// string catches a property that moves as well as one that is lost.
TEST(WordParts, ParagraphPropertiesFollowTheSchemasOrder) {
  Paragraph paragraph;
  paragraph.style = "Heading2";
  paragraph.keep_next = true;
  // Numbering id first, then level; the markup has them the other way round, w:ilvl 1 before
  // w:numId 2.
  paragraph.number = Paragraph::Number{2, 1};
  paragraph.bidi = true;
  // A space of 0 after the paragraph is still written, as w:after="0": zero is a value here, not
  // the lack of one.
  paragraph.spacing = Paragraph::Spacing{0, 280};
  paragraph.left = 480;
  paragraph.first_line = 420;
  paragraph.jc = "center";
  paragraph.outline = 1;
  // Ready-made markup, put unchanged into the w:rPr inside w:pPr, which formats the paragraph mark
  // and not the runs.
  paragraph.mark_fonts = "<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\"/>";
  paragraph.content = "<w:r/>";
  EXPECT_EQ(paragraph.xml(),
            "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:keepNext/><w:numPr><w:ilvl "
            "w:val=\"1\"/><w:numId w:val=\"2\"/></w:numPr><w:bidi/><w:spacing w:after=\"0\" "
            "w:line=\"280\" w:lineRule=\"auto\"/><w:ind w:left=\"480\" w:firstLine=\"420\"/><w:jc "
            "w:val=\"center\"/><w:outlineLvl w:val=\"1\"/><w:rPr><w:rFonts w:ascii=\"Consolas\" "
            "w:hAnsi=\"Consolas\"/></w:rPr></w:pPr><w:r/></w:p>");
  // With nothing set there is no empty w:pPr either, only the bare element.
  EXPECT_EQ(Paragraph{}.xml(), "<w:p/>");
}

// The first font fills both w:ascii and w:hAnsi, the second w:eastAsia, the third w:cs. An empty
// name drops its attributes, and three empty names give an empty string instead of an element
// without attributes. The last case has a name with & and quotes, which must be escaped to stand
// in an attribute.
TEST(WordParts, RunFontsNameOnlyTheFontsTheSetHas) {
  const struct {
    templates::Fonts fonts;
    const char* xml;
  } cases[] = {
      {{}, ""},
      {{"Calibri", {}, {}}, "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>"},
      {{{}, "宋体", {}}, "<w:rFonts w:eastAsia=\"宋体\"/>"},
      {{"Arial", "Yu Mincho", "Sakkal Majalla"},
       "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Yu Mincho\" w:cs=\"Sakkal "
       "Majalla\"/>"},
      {{"A&B \"Sans\"", {}, {}},
       "<w:rFonts w:ascii=\"A&amp;B &quot;Sans&quot;\" w:hAnsi=\"A&amp;B &quot;Sans&quot;\"/>"},
  };
  for (const auto& [fonts, xml] : cases) EXPECT_EQ(run_fonts(fonts), xml);
}

TEST(WordParts, RunsCarryTheFormattingOfTheirSpans) {
  // Nested spans add up: "both" lies in the bold and the italic span and carries the properties of
  // each. The span tags leave no run, only the text between them, and the line end before "next"
  // becomes a run holding just a break.
  const Written written = runs_of(
      inline_nodes("**bold *both*** ~~gone~~ ==marked== after <span>html</span> `code`\nnext"));
  EXPECT_THAT(described(rooted(written.markup)),
              ::testing::ElementsAre("bold : b bCs", "both: b bCs i iCs", " :", "gone: strike",
                                     " :", "marked: highlight=yellow", " after :", "html:", " :",
                                     "code: rStyle=KimbetInlineCode rFonts", "|:", "next:"));
  // Inline code in the code fonts.
  EXPECT_EQ(first(rooted(written.markup), "//w:r[w:rPr/w:rStyle]/w:rPr/w:rFonts/@w:ascii"),
            "Consolas");
}

TEST(WordParts, LeavesBecomeTheirRuns) {
  // Eleven nodes give nine runs, as the HTML leaf and the rule leave nothing. Each newline in a
  // text is its own break, so the empty line shows as two, and math loses the white space around
  // it.
  const std::vector<Node> nodes = {
      Node::text("one\ntwo\n\nthree"),
      Node::leaf(Kind::InlineMath, "  x^2 \n"),
      Node::leaf(Kind::DisplayMath, "\\sum_i i"),
      Node::leaf(Kind::FootnoteReference, "7"),
      Node::task_marker(true),
      Node::task_marker(false),
      Node::leaf(Kind::HardBreak),
      Node::container(Kind::Superscript, {Node::text("up")}),
      Node::container(Kind::Subscript, {Node::text("down")}),
      Node::leaf(Kind::Html, "<div>"),
      Node::leaf(Kind::Rule),
  };
  EXPECT_THAT(described(rooted(runs_of(nodes).markup)),
              ::testing::ElementsAre("one|two||three:", "x^2: rFonts", "\\sum_i i: rFonts",
                                     "7: vertAlign=superscript",
                                     "☑ :", "☐ :", "|:", "up: vertAlign=superscript", "down:"));
}

TEST(WordParts, LinksBecomeExternalHyperlinks) {
  // The angle brackets let the first destination hold a space. The three links cover a web
  // address, an anchor and an empty destination.
  const Written written = runs_of(inline_nodes(
      "[site](<https://example.com/a b?q=é&x=1#top>) [here](#anchor) [nowhere]() plain"));
  const auto markup = rooted(written.markup);
  // Fatal, because the lines below index the vector. Three links make two relationships: the empty
  // one adds none.
  ASSERT_EQ(written.parts.relationships.size(), 2u);
  const Relationship& site = written.parts.relationships[0];
  EXPECT_EQ(site.type, "hyperlink");
  EXPECT_TRUE(site.external);
  // The space becomes %20 and é its two UTF-8 bytes, %C3%A9, while the characters that structure
  // the address (? = & #) stay as they are.
  EXPECT_EQ(site.target, "https://example.com/a%20b?q=%C3%A9&x=1#top");
  EXPECT_EQ(written.parts.relationships[1].target, "#anchor");
  EXPECT_TRUE(site.id.starts_with("rIdHyperlink")) << site.id;
  // A w:hyperlink finds its target only through this id, so the ids in the markup must be those
  // recorded in the parts.
  EXPECT_THAT(all(markup, "//w:hyperlink/@r:id"),
              ::testing::ElementsAre(site.id, written.parts.relationships[1].id));
  EXPECT_THAT(all(markup, "//w:hyperlink/w:r/w:t"), ::testing::ElementsAre("site", "here"));
  // A link to nothing is its text alone.
  EXPECT_EQ(count(markup, "/root/w:r[w:t='nowhere']"), 1u);
}

TEST(WordParts, PicturesWithoutBytesShowTheirAlternativeText) {
  // No images are passed, so there are no bytes for cat.png.
  const Written written = runs_of(inline_nodes("![a cat](cat.png)"));
  EXPECT_EQ(first(rooted(written.markup), "//w:t"), "[a cat]");
  EXPECT_TRUE(written.parts.media.empty());
}

// The runs of a page-number paragraph as texts and fields: "Seite ", "{PAGE}", ...
std::vector<std::string> tokens(const Paragraph& paragraph) {
  std::vector<std::string> out;
  const auto markup = rooted(paragraph.xml());
  // A field is spread over several runs: begin, instruction, separate, result, end. The state
  // tells what the current run holds. "{page}" goes to "instruction" at begin and pushes "{ PAGE
  // ", skips its result after separate, and gets its brace at end, giving "{ PAGE }".
  std::string state = "text";  // or "instruction", "result"
  for (const pugi::xpath_node& found : markup.select_nodes("//w:r")) {
    const pugi::xml_node run = found.node();
    if (const auto mark = run.child("w:fldChar")) {
      const std::string type = mark.attribute("w:fldCharType").value();
      state = type == "begin" ? "instruction" : type == "separate" ? "result" : "text";
      // The result pushed nothing, so the last entry is still the instruction. back() needs one to
      // be there.
      if (type == "end") out.back() += "}";
      continue;
    }
    if (state == "instruction")
      out.push_back(std::string("{") + run.child("w:instrText").text().get());
    if (state == "text") out.emplace_back(run.child("w:t").text().get());
  }
  return out;
}

TEST(WordParts, PageNumberTextsPlaceTheirFields) {
  using templates::Align;
  EXPECT_THAT(tokens(page_number_paragraph("Seite {page} von {total}", Align::End, false)),
              ::testing::ElementsAre("Seite ", "{ PAGE }", " von ", "{ NUMPAGES }"));
  EXPECT_THAT(tokens(page_number_paragraph("{total} / {page}", Align::End, false)),
              ::testing::ElementsAre("{ NUMPAGES }", " / ", "{ PAGE }"));
  EXPECT_THAT(tokens(page_number_paragraph("- {page} -", Align::End, false)),
              ::testing::ElementsAre("- ", "{ PAGE }", " -"));
  EXPECT_THAT(tokens(page_number_paragraph("Page", Align::End, false)),
              ::testing::ElementsAre("Page"));
  // Empty text gives no runs, and Start alignment writes no property, so the bare element is left.
  EXPECT_EQ(page_number_paragraph("", Align::Start, false).xml(), "<w:p/>");

  // Start is expected to have no w:jc at all, which reads as an empty string. Justify is called
  // "both" in WordprocessingML, and Outside comes out like End.
  const struct {
    Align align;
    const char* jc;
  } alignments[] = {{Align::Start, ""},
                    {Align::Center, "center"},
                    {Align::Justify, "both"},
                    {Align::End, "right"},
                    {Align::Outside, "right"}};
  for (const auto& [align, jc] : alignments)
    EXPECT_EQ(first(rooted(page_number_paragraph("{page}", align, false).xml()), "//w:jc/@w:val"),
              jc);
  EXPECT_EQ(
      count(rooted(page_number_paragraph("{page}", Align::End, true).xml()), "//w:pPr/w:bidi"), 1u);
}

TEST(WordParts, TextIsEscapedAndLosesWhatXmlCannotHold) {
  std::string out;
  // The sv suffix keeps the length of the literal; as a plain C string it would end at the \0
  // before "z". U+FFFE and U+FFFF (EF BF BE, EF BF BF) are dropped with the control characters 01
  // and 00, whereas U+FFFD, tab, line feed and carriage return are allowed in XML and stay.
  escape("a\x01<b>&\"c\"\t\n\r\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD'\0z"sv, out);
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;c&quot;\t\n\r\xEF\xBF\xBD'z");
  Xml xml;
  // The builder's text() drops forbidden characters too, here 0B, and leaf() closes its element at
  // once.
  xml.open("w:t", {{"xml:space", "preserve"}}).text("x\x0By").close().leaf("w:br");
  EXPECT_EQ(xml.finish(), "<w:t xml:space=\"preserve\">xy</w:t><w:br/>");
}

}  // namespace
}  // namespace kimbet::conversion::word
